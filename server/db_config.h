#pragma once
// Where the server keeps its data: a SQLite file or a PostgreSQL database.

#include <QString>
#include <QStringList>

enum class Dialect { SQLite, PostgreSQL };

struct DbConfig {
    Dialect dialect = Dialect::SQLite;
    QString sqlitePath;  // SQLite
    QString host;        // PostgreSQL
    int port = 5432;
    QString user;
    QString password;
    QString databaseName;
    QString schema;  // PostgreSQL: optional schema (?schema=NAME), created when missing
    // PostgreSQL: every other parameter of the URL, passed to libpq as given
    // ("sslmode=verify-full", "sslrootcert=/etc/cot/pg-ca.pem", ...).
    QStringList libpqOptions;

    // Accepts a file path (SQLite) or postgresql://user[:password]@host[:port]/db[?schema=NAME&LIBPQ-PARAM=VALUE...].
    // Without a password in the URL, libpq reads ~/.pgpass (or PGPASSFILE).
    static bool parse(const QString &layout, DbConfig *out, QString *error);
    QString describe() const;  // for the log, without the password
};
