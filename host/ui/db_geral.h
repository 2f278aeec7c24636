#pragma once
// The host's shared database module: one read-only connection named
// "dtmDBGeral" (a SQLite file, or a PostgreSQL server), and the read-only
// query screens own, whose rows land in a client table.

#include "client_table.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>
#include <map>
#include <memory>

class TdtmDBGeral : public QObject {
    Q_OBJECT
public:
    static constexpr const char *ConnectionName = "dtmDBGeral";
    static TdtmDBGeral &instance();

    // database: a SQLite file path, or postgresql://user[:password]@host[:port]/database.
    // False with a Portuguese message in *error when it cannot be opened.
    bool open(const QString &database, QString *error = nullptr);
    void close();
    bool isOpen() const;
    QSqlDatabase database() const;

private:
    TdtmDBGeral() = default;
};

TdtmDBGeral &dtmDBGeral();

class TQueryParam {
public:
    explicit TQueryParam(const QString &name = QString()) : m_name(name) {}
    QString Name() const { return m_name; }
    QVariant Value() const { return m_value; }
    void SetValue(const QVariant &v) { m_value = v; }
    void SetAsString(const QString &s) { m_value = s; }
    QString AsString() const { return m_value.isValid() ? m_value.toString() : QString(); }
    void SetAsInteger(qint64 i) { m_value = i; }
    void SetAsFloat(double d) { m_value = d; }
    void Clear() { m_value = QVariant(); }
    bool IsNull() const { return !m_value.isValid() || m_value.isNull(); }

private:
    QString m_name;
    QVariant m_value;
};

class TNetConnection;

// A read-only query whose rows land in a client table: either run by the
// application server by name (SetServerQuery: the text stays on the server
// and the desktop needs no database of its own), or SQL on the shared
// database module.
class TADOIBQuery : public QObject {
    Q_OBJECT
public:
    explicit TADOIBQuery(QObject *parent = nullptr, const QString &connection = QString::fromLatin1(TdtmDBGeral::ConnectionName));
    ~TADOIBQuery() override;

    QStringList SQL;  // the statement, one line per entry; parameters as :NAME

    // Open() asks the server's named query (method getConsulta) with these
    // parameters, sent as texts by name; SQL is not used.
    void SetServerQuery(TNetConnection *net, const QString &name, const QStringList &params);
    // The label of a column (by its name in capitals) that lists and searches
    // show; a column without one shows its name.
    QHash<QString, QString> Labels;

    // The parameter of that name in the SQL (EAppError when the SQL has none).
    TQueryParam &ParamByName(const QString &name);
    QStringList ParamNames() const;  // in order of first appearance

    // Runs the query (a SELECT only) and loads its rows into DataSet(), cursor
    // on the first row. EAppError with a Portuguese message on failure.
    void Open();
    void Close();
    bool Active() const;
    bool IsEmpty() const;
    int RecordCount() const;
    TField *FieldByName(const QString &name) const;  // EAppError when absent
    TClientTable *DataSet() const { return m_table.get(); }
    void First() { m_table->First(); }
    void Next() { m_table->Next(); }
    bool Eof() const { return m_table->Eof(); }

private:
    void parseSql();
    DataPacket readDatabase();
    DataPacket askServer();
    QPointer<TNetConnection> m_net;
    QString m_queryName;  // the server's named query; empty for SQL
    QString m_connection;
    QString m_parsedText;
    QString m_positionalSql;
    QStringList m_order;  // parameter name of each "?" in m_positionalSql
    std::map<QString, TQueryParam> m_params;  // by upper-case name
    std::unique_ptr<TClientTable> m_table;
};
