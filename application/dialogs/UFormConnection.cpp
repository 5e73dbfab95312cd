// The connection dialog: driver, database, host, port, user, password and options of one connection string.
#include "application/dialogs/UFormConnection.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "platform/DataAccess.h"
#include "platform/qt/QtGuard.h"
#include "platform/qt/QtText.h"

namespace pendrel {

namespace {
// The order fixes the combo indexes 0, 1 and 2 that the constructor maps the stored driver to.
const char* const Drivers[] = {"QSQLITE", "QPSQL", "QODBC"};
}

// Initial is kept so ConnectionString can carry over the keys that this dialog does not edit.
TFormConnection::TFormConnection(const std::string& Initial, const std::string& Password, bool Save, QWidget* Parent)
    : TQtFixedForm("TFormConnection", "Connection", 420, 292, Parent), FInitial(Initial)
{
    setObjectName(QStringLiteral("FormConnection"));
    const TConnectionString cs = TConnectionString::Parse(Initial);
    int y = 12;
    // Each row puts its label 3 pixels lower at x 12 and its control at x 110, then moves down 30;
    // after seven rows y is 222, where the check box goes.
    auto row = [&](const char* Caption, QWidget* Control, int Width = 300) {
        AddLabel(this, Caption, {12, y + 3, 96, 16}, Control);
        Place(Control, {110, y, Width, 22});
        y += 30;
    };
    ComboDriver = new QComboBox(this);
    ComboDriver->setObjectName(QStringLiteral("ComboDriver"));
    for (const char* d : Drivers)
        ComboDriver->addItem(QString::fromLatin1(d));
    std::string driver = UpperCase(cs.Value("Driver"));
    // The driver is compared in upper case, so "qpsql" selects index 1; a missing or unknown
    // driver selects QSQLITE.
    ComboDriver->setCurrentIndex(driver == "QPSQL" ? 1 : driver == "QODBC" ? 2 : 0);
    row("&Driver :", ComboDriver, 140);
    EditDatabase = new QLineEdit(this);
    EditDatabase->setObjectName(QStringLiteral("EditDatabase"));
    // "Database" is preferred, and "Data Source" is read only when "Database" is absent; the user
    // field does the same with "User ID" and "User".
    EditDatabase->setText(ToQString(cs.Has("Database") ? cs.Value("Database") : cs.Value("Data Source")));
    row("D&atabase :", EditDatabase);
    EditHost = new QLineEdit(this);
    EditHost->setObjectName(QStringLiteral("EditHost"));
    EditHost->setText(ToQString(cs.Value("Host")));
    row("&Host :", EditHost);
    EditPort = new QLineEdit(this);
    EditPort->setObjectName(QStringLiteral("EditPort"));
    EditPort->setText(ToQString(cs.Value("Port")));
    row("Po&rt :", EditPort, 80);
    EditUser = new QLineEdit(this);
    EditUser->setObjectName(QStringLiteral("EditUser"));
    EditUser->setText(ToQString(cs.Has("User ID") ? cs.Value("User ID") : cs.Value("User")));
    row("&User :", EditUser);
    EditPassword = new QLineEdit(this);
    EditPassword->setObjectName(QStringLiteral("EditPassword"));
    EditPassword->setEchoMode(QLineEdit::Password);
    // The password comes from the Password parameter, not from the connection string.
    EditPassword->setText(ToQString(Password));
    row("&Password :", EditPassword);
    EditOptions = new QLineEdit(this);
    EditOptions->setObjectName(QStringLiteral("EditOptions"));
    EditOptions->setText(ToQString(cs.Value("Options")));
    row("&Options :", EditOptions);
    CheckSavePassword = AddCheckBox(this, "&Save password", {110, y, 200, 20});
    CheckSavePassword->setChecked(Save);
    // mrNone keeps the dialog open while the test runs.
    ButtonTest = AddButton(this, "&Test connection", {12, 258, 120, 25}, mrNone, [this](QObject*) { TestConnection(); });
    ButtonOK = AddButton(this, "OK", {254, 258, 75, 25}, mrOk);
    ButtonCancel = AddButton(this, "Cancel", {335, 258, 75, 25}, mrCancel);
    SetDefaultButton(ButtonOK);
    SetCancelButton(ButtonCancel);
    SetActiveControl(ComboDriver);
}

std::string TFormConnection::ConnectionString() const
{
    // Keys the dialog does not show stay as they were.
    TConnectionString cs = TConnectionString::Parse(FInitial);
    // Password keys and the alias keys are dropped, so the result carries only "Database" and
    // "User ID" and never a password.
    for (const char* k : {"Password", "Pwd", "Data Source", "User"})
        cs.Remove(k);
    auto put = [&](const char* Key, const QString& Value) {
        // Values are trimmed, and an empty one removes its key: a Port of only spaces leaves no
        // Port in the string.
        const std::string v = Trim(FromQString(Value));
        if (v.empty())
            cs.Remove(Key);
        else
            cs.SetValue(Key, v);
    };
    // Driver is always written, taken from whichever entry of the fixed list is selected.
    cs.SetValue("Driver", FromQString(ComboDriver->currentText()));
    put("Database", EditDatabase->text());
    put("Host", EditHost->text());
    put("Port", EditPort->text());
    put("User ID", EditUser->text());
    put("Options", EditOptions->text());
    return cs.Format();
}

std::string TFormConnection::Password() const { return FromQString(EditPassword->text()); }

bool TFormConnection::SavePassword() const { return CheckSavePassword->isChecked(); }

void TFormConnection::TestConnection()
{
    TConnectionString cs = TConnectionString::Parse(ConnectionString());
    // The password is added only to the test string, never to what ConnectionString returns.
    if (!Password().empty())
        cs.SetValue("Password", Password());
    TDBConnection connection;
    connection.SetConnectionString(cs.Format());
    try {
        connection.Open();
    } catch (const EDatabaseError& e) {
        MessageDlg("Test connection failed: " + e.Message(), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
        return;
    }
    connection.Close();
    MessageDlg("Test connection succeeded.", TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK});
}

} // namespace pendrel
