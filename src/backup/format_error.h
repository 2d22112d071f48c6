#pragma once

#include <exception>
#include <utility>

#include <QString>

namespace korvis::backup {

// Something in a backup that does not hold together, thrown where it is found with a clause that
// says what is wrong ("its keybag is cut short"); the public functions turn it into a damaged
// BackupException with the backup's name.
class FormatError : public std::exception
{
public:
    explicit FormatError(QString clause)
        : m_clause(std::move(clause))
    {}

    const QString &clause() const noexcept { return m_clause; }
    const char *what() const noexcept override { return "the backup does not hold together"; }

private:
    QString m_clause;
};

} // namespace korvis::backup
