// The connection dialog: driver, database, host, port, user, password and options of one connection string.
#pragma once

#include <string>

#include "platform/qt/QtFixedForm.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace pendrel {

class TFormConnection : public TQtFixedForm {
public:
    // Shows Initial's parts; the password is given apart (it never lives in the string).
    TFormConnection(const std::string& Initial, const std::string& Password, bool SavePassword, QWidget* Parent = nullptr);

    QComboBox* ComboDriver = nullptr;
    QLineEdit* EditDatabase = nullptr;
    QPushButton* ButtonBrowse = nullptr;
    QLineEdit* EditHost = nullptr;
    QLineEdit* EditPort = nullptr;
    QLineEdit* EditUser = nullptr;
    QLineEdit* EditPassword = nullptr;
    QLineEdit* EditOptions = nullptr;
    QCheckBox* CheckSavePassword = nullptr;
    QPushButton* ButtonTest = nullptr;
    QPushButton* ButtonOK = nullptr;
    QPushButton* ButtonCancel = nullptr;

    // The string the controls describe, without the password.
    std::string ConnectionString() const;
    std::string Password() const;
    bool SavePassword() const;
    // Opens and closes a connection with the controls' values: "Test connection succeeded." or the error.
    void TestConnection();

private:
    std::string FInitial;
};

} // namespace pendrel
