// Data access over Qt SQL: the connection, its errors and the result set.
#include "platform/DataAccess.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlIndex>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <atomic>

#include "platform/qt/QtText.h"

namespace pendrel {

// Name is the Qt connection name that is unique to this TDBConnection, and Db is the handle
// registered under that name.
struct TDBConnection::TImpl {
    QString Name;
    QSqlDatabase Db;
};

namespace {

// The counter is atomic, so connections created on different threads still get distinct names.
std::atomic<int> ConnectionCounter{0};

// A Qt error into our list: the driver's code when it is a number, else 0.
TDBError ErrorOf(const QSqlError& E)
{
    TDBError e;
    bool ok = false;
    const int code = E.nativeErrorCode().toInt(&ok);
    e.Number = ok ? code : 0;
    QString text = E.databaseText();
    if (!E.driverText().isEmpty() && E.driverText() != text)
        text = text.isEmpty() ? E.driverText() : text + QStringLiteral(" (") + E.driverText() + QStringLiteral(")");
    e.Text = FromQString(text);
    return e;
}

// SQL NULL becomes nullopt. A byte array becomes upper-case hex of at most MaxValueLength/2 bytes,
// so its two characters per byte fit the limit. Any other value is cut to MaxValueLength
// characters and then to MaxValueLength bytes, because a character can take several bytes.
std::optional<std::string> ValueText(const QVariant& V)
{
    if (V.isNull())
        return std::nullopt;
    std::string text;
    if (V.typeId() == QMetaType::QByteArray) {
        const QByteArray bytes = V.toByteArray().left(static_cast<qsizetype>(MaxValueLength / 2));
        text = bytes.toHex().toUpper().toStdString();
    } else {
        text = FromQString(V.toString().left(static_cast<qsizetype>(MaxValueLength)));
    }
    if (text.size() > MaxValueLength)
        text.resize(MaxValueLength);
    return text;
}

} // namespace

TDBConnection::TDBConnection() : FImpl(std::make_unique<TImpl>())
{
    // Names come out as pendrel-db-1, pendrel-db-2 and so on, so connections never share Qt's
    // registry entry.
    FImpl->Name = QStringLiteral("pendrel-db-%1").arg(++ConnectionCounter);
}

TDBConnection::~TDBConnection()
{
    // Closing here removes the Qt registry entry when the object goes away.
    Close();
}

void TDBConnection::Fail(const std::string& Message)
{
    // An error already recorded by the caller is kept; otherwise Message is stored with number 0.
    // The call always throws.
    if (FErrors.empty())
        FErrors.push_back({0, Message});
    throw EDatabaseError(Message);
}

void TDBConnection::Open()
{
    FErrors.clear();
    // Closing first drops any earlier connection, so Open can be called again with a new
    // connection string.
    Close();
    const TConnectionString cs = TConnectionString::Parse(FConnectionString);
    std::string driver = cs.Value("Driver");
    if (driver.empty())
        driver = "QSQLITE";
    // The driver name is compared in upper case, so "qpsql" is accepted as QPSQL. Only the three
    // names listed are allowed, and QSQLITE is used when no Driver is given.
    const QString qdriver = QString::fromStdString(UpperCase(driver));
    if (qdriver != QLatin1String("QSQLITE") && qdriver != QLatin1String("QPSQL") && qdriver != QLatin1String("QODBC"))
        Fail("Unknown database driver \"" + driver + "\"");
    if (!QSqlDatabase::isDriverAvailable(qdriver))
        Fail("The database driver \"" + driver + "\" is not installed");
    FImpl->Db = QSqlDatabase::addDatabase(qdriver, FImpl->Name);
    QSqlDatabase& db = FImpl->Db;
    std::string database = cs.Value("Database");
    // Data Source is read only when Database is empty.
    if (database.empty())
        database = cs.Value("Data Source");
    db.setDatabaseName(FileNameToQString(database));
    if (cs.Has("Host"))
        db.setHostName(FileNameToQString(cs.Value("Host")));
    int port = 0;
    // A Port value that does not parse as an integer is ignored, and the driver's default port
    // applies.
    if (TryStrToInt(cs.Value("Port"), port))
        db.setPort(port);
    // User ID takes precedence over User when both keys are present.
    const std::string user = cs.Has("User ID") ? cs.Value("User ID") : cs.Value("User");
    if (!user.empty())
        db.setUserName(ToQString(user));
    if (cs.Has("Password"))
        db.setPassword(ToQString(cs.Value("Password")));
    if (cs.Has("Options"))
        db.setConnectOptions(ToQString(cs.Value("Options")));
    if (!db.open()) {
        FErrors.push_back(ErrorOf(db.lastError()));
        const std::string message = FErrors.back().Text;
        // The handle is released before removeDatabase, because Qt expects no QSqlDatabase to
        // still refer to a connection being removed.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(FImpl->Name);
        throw EDatabaseError(message.empty() ? std::string("The database could not be opened") : message);
    }
}

void TDBConnection::Close()
{
    // Nothing is registered when no database is open, which lets the destructor and Open call
    // Close at any time.
    if (!FImpl->Db.isValid())
        return;
    FImpl->Db.close();
    FImpl->Db = QSqlDatabase();
    QSqlDatabase::removeDatabase(FImpl->Name);
}

bool TDBConnection::Connected() const { return FImpl->Db.isValid() && FImpl->Db.isOpen(); }

int TDBConnection::Execute(const std::string& Sql)
{
    FErrors.clear();
    if (!Connected())
        Fail("Not connected");
    QSqlQuery query(FImpl->Db);
    if (!query.exec(ToQString(Sql))) {
        FErrors.push_back(ErrorOf(query.lastError()));
        throw EDatabaseError(FErrors.back().Text);
    }
    // Qt reports -1 when the driver cannot tell how many rows were affected.
    return query.numRowsAffected();
}

int TDBConnection::ExecuteBound(const std::string& Sql, const std::vector<std::optional<std::string>>& Values)
{
    FErrors.clear();
    if (!Connected())
        Fail("Not connected");
    QSqlQuery query(FImpl->Db);
    if (!query.prepare(ToQString(Sql))) {
        FErrors.push_back(ErrorOf(query.lastError()));
        throw EDatabaseError(FErrors.back().Text);
    }
    for (const std::optional<std::string>& v : Values)
        query.addBindValue(v ? QVariant(ToQString(*v)) : QVariant());
    if (!query.exec()) {
        FErrors.push_back(ErrorOf(query.lastError()));
        throw EDatabaseError(FErrors.back().Text);
    }
    return query.numRowsAffected();
}

std::string TDBConnection::DriverName() const
{
    return Connected() ? FImpl->Db.driverName().toStdString() : std::string();
}

std::string TDBConnection::QuoteName(const std::string& Name) const
{
    if (!Connected())
        return "\"" + Name + "\"";
    // With a connection, the driver's own identifier quoting is used; the double-quote form above
    // applies only while disconnected.
    return FromQString(FImpl->Db.driver()->escapeIdentifier(ToQString(Name), QSqlDriver::FieldName));
}

std::vector<std::string> TDBConnection::PrimaryKey(const std::string& Table) const
{
    std::vector<std::string> result;
    if (!Connected())
        return result;
    const QSqlIndex index = FImpl->Db.primaryIndex(ToQString(Table));
    for (int i = 0; i < index.count(); ++i)
        result.push_back(FromQString(index.fieldName(i)));
    return result;
}

std::vector<std::string> TDBConnection::Columns(const std::string& Table) const
{
    std::vector<std::string> result;
    if (!Connected())
        return result;
    const QSqlRecord record = FImpl->Db.record(ToQString(Table));
    for (int i = 0; i < record.count(); ++i)
        result.push_back(FromQString(record.fieldName(i)));
    return result;
}

TDBDataSet::TDBDataSet(TDBConnection& Connection) : FConnection(Connection) {}

TDBDataSet::~TDBDataSet() = default;

bool TDBDataSet::Open()
{
    Close();
    FConnection.FErrors.clear();
    if (!FConnection.Connected())
        FConnection.Fail("Not connected");
    QSqlQuery query(FConnection.FImpl->Db);
    // Rows are read once, front to back, into memory, so a forward-only query is enough.
    query.setForwardOnly(true);
    if (!query.exec(ToQString(FCommandText))) {
        FConnection.FErrors.push_back(ErrorOf(query.lastError()));
        throw EDatabaseError(FConnection.FErrors.back().Text);
    }
    // A statement that is not a select returns false and leaves the data set inactive, with no
    // fields and no rows.
    if (!query.isSelect())
        return false;
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i)
        FFields.push_back(FromQString(record.fieldName(i)));
    // FMaxRecords of 0 or less means no limit. The limit is checked before next(), so with 100 the
    // loop stops after the 100th row without fetching another.
    while ((FMaxRecords <= 0 || static_cast<int>(FRows.size()) < FMaxRecords) && query.next()) {
        std::vector<std::optional<std::string>> row;
        row.reserve(FFields.size());
        for (int i = 0; i < record.count(); ++i)
            row.push_back(ValueText(query.value(i)));
        FRows.push_back(std::move(row));
    }
    FActive = true;
    return true;
}

void TDBDataSet::Close()
{
    FActive = false;
    FFields.clear();
    FRows.clear();
}

const std::optional<std::string>& TDBDataSet::Value(int Row, int Field) const
{
    // Out-of-range indices return this shared empty value, which reads the same as an SQL NULL.
    static const std::optional<std::string> None;
    if (Row < 0 || Row >= RecordCount() || Field < 0 || Field >= static_cast<int>(FFields.size()))
        return None;
    return FRows[static_cast<size_t>(Row)][static_cast<size_t>(Field)];
}

} // namespace pendrel
