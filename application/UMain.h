// The main window: hosts the documents and panels and routes commands to the active document.
#pragma once

#include <QMainWindow>

namespace pendrel {

class TMain : public QMainWindow {
    Q_OBJECT

public:
    explicit TMain(QWidget* Parent = nullptr);
    ~TMain() override;
};

} // namespace pendrel
