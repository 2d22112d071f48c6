// Rewrites a large transactions.txt into the folder given, over and over, until killed: the
// import writer's crash-safety test kills it in the middle of a write.
#include <QCoreApplication>

#include "export/import_writer.h"

using namespace korvis;

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    if (argc < 2)
        return 2;
    QList<JsonObject> records;
    for (int index = 0; index < 200'000; ++index) {
        JsonObject record;
        record.insert(QStringLiteral("amount"), QString::number(index) + QStringLiteral(".0"));
        record.insert(QStringLiteral("bankId"), index);
        record.insert(QStringLiteral("type"), QStringLiteral("DEBIT"));
        record.insert(QStringLiteral("reference"),
                      QStringLiteral("FT%1").arg(index, 10, 10, QChar(u'0')));
        records.append(record);
    }
    const QString path = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/transactions.txt");
    for (;;)
        ImportWriter::writeLines(records, path);
}
