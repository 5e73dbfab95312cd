// The main window: hosts the documents and panels and routes commands to the active document.
#pragma once

#include <QMainWindow>

#include <exception>

namespace pendrel {

class TMain : public QMainWindow {
    Q_OBJECT

public:
    // Captioned "Pendrel Editor", 792 by 614, maximized; becomes the application's exception handler.
    explicit TMain(QWidget* Parent = nullptr);
    ~TMain() override;

    // The application's exception handler: resets the cursor and shows the message in an error box.
    void ApplicationEventsException(const std::exception& E);
};

} // namespace pendrel
