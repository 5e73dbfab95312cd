// The splash window shown while the program starts: a picture and a progress bar stepped by a timer.
#pragma once

#include <QTimer>
#include <QWidget>

class QProgressBar;

namespace pendrel {

class TFormAppLoading : public QWidget {
public:
    explicit TFormAppLoading(QWidget* Parent = nullptr);
    ~TFormAppLoading() override;

    QProgressBar* ProgressBar() const { return FProgress; }
    // Back to 0 once at 100, then 10 more.
    void TimerTimer();

private:
    QProgressBar* FProgress;
    QTimer FTimer;
};

} // namespace pendrel
