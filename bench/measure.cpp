// The figures that `make bench` sets side by side with other programs, each printed as
// "name value" lines for bench/bench_table.sh:
//
//   korvis_measure messages DB [FILE]   the load's candidate messages: their count and the
//                                       UTF-16 bytes of their texts; with FILE, also written
//                                       there as JSON lines [sender, text] for parse_node.mjs
//   korvis_measure parse FILE THREADS RUNS [PATTERNS]
//                                       the parse stage over those messages on THREADS
//                                       threads: the best wall-clock and processor time of RUNS
//                                       runs, and how many messages a rule matched; with the
//                                       shipped rules, or those of the file PATTERNS
//   korvis_measure run COMMAND...       a program's wall-clock time, processor time (all its
//                                       threads) and peak resident memory, its output thrown
//                                       away
//   korvis_measure backup DEVICE PASSWORD DB RUNS
//                                       the unlock of the encrypted backup in DEVICE (its
//                                       wall-clock time), then the scan of its SMS database
//                                       beside the scan of DB read as chat.db, taken in turn:
//                                       the best wall-clock time of RUNS each

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <limits>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include "app/backup_messages.h"
#include "backup/backup_unlock.h"
#include "messages/message_scan.h"
#include "parsing/config_documents.h"
#include "parsing/parse_worker.h"
#include "text/json_writer.h"

using namespace korvis;

namespace {

int usage()
{
    std::fputs("usage: korvis_measure messages DB [FILE] | parse FILE THREADS RUNS [PATTERNS]"
               " | run COMMAND... | backup DEVICE PASSWORD DB RUNS\n",
               stderr);
    return 2;
}

int messages(const char *database, const char *file)
{
    const QList<RawRecord> records = readMessages(QString::fromLocal8Bit(database));
    qsizetype textBytes = 0;
    QByteArray lines;
    for (const RawRecord &record : records) {
        textBytes += record.text.size() * qsizetype(sizeof(char16_t));
        if (!file)
            continue;
        lines += '[';
        JsonWriter::appendString(lines, record.sender);
        lines += ',';
        JsonWriter::appendString(lines, record.text);
        lines += ',' + QByteArray::number(record.rowId) + ',' + QByteArray::number(record.timeMs())
                 + "]\n";
    }
    if (file) {
        QFile out(QString::fromLocal8Bit(file));
        if (!out.open(QIODevice::WriteOnly) || out.write(lines) != lines.size()) {
            std::fprintf(stderr, "cannot write %s\n", file);
            return 1;
        }
    }
    std::printf("messages %lld\ntextUtf16Bytes %lld\n", static_cast<long long>(records.size()),
                static_cast<long long>(textBytes));
    return 0;
}

QList<RawRecord> readRecords(const char *file)
{
    QFile in(QString::fromLocal8Bit(file));
    if (!in.open(QIODevice::ReadOnly))
        throw std::runtime_error(std::string("cannot read ") + file);
    QList<RawRecord> records;
    while (!in.atEnd()) {
        const QJsonArray line = QJsonDocument::fromJson(in.readLine()).array();
        records.append({qint64(line[2].toDouble()), line[0].toString(), line[1].toString(),
                        qint64(line[3].toDouble())});
    }
    return records;
}

double processorSeconds(const rusage &usage)
{
    const auto seconds = [](const timeval &time) {
        return double(time.tv_sec) + double(time.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double processorSecondsSoFar()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return processorSeconds(usage);
}

int parse(const char *file, int threads, int runs, const char *patterns)
{
    ConfigDocuments documents = ConfigDocuments::shipped();
    if (patterns)
        documents.patternsJson = readTextFile(QString::fromLocal8Bit(patterns));
    const QList<RawRecord> records = readRecords(file);
    double bestMs = std::numeric_limits<double>::infinity();
    double bestProcessorMs = std::numeric_limits<double>::infinity();
    qsizetype matched = 0;
    for (int run = 0; run < runs; ++run) {
        // A load hands the parse stage records of its own, as the scan made them; the copy is
        // made before the clock starts.
        QList<RawRecord> handedOver = records;
        handedOver.detach();
        ParseRequest request{documents.banksJson, documents.patternsJson, std::move(handedOver)};
        QElapsedTimer timer;
        const double processorStart = processorSecondsSoFar();
        timer.start();
        const QList<ScannedMessage> parsed = parseMessages(std::move(request), nullptr, threads);
        bestMs = std::min(bestMs, double(timer.nsecsElapsed()) / 1e6);
        bestProcessorMs =
            std::min(bestProcessorMs, (processorSecondsSoFar() - processorStart) * 1e3);
        matched = std::count_if(parsed.cbegin(), parsed.cend(), [](const ScannedMessage &message) {
            return message.status == MatchStatus::matched;
        });
    }
    std::printf("messages %lld\nmatched %lld\nms %.3f\ncpuMs %.3f\n",
                static_cast<long long>(records.size()), static_cast<long long>(matched), bestMs,
                bestProcessorMs);
    return 0;
}

int run(char **command)
{
    QElapsedTimer timer;
    timer.start();
    const pid_t child = fork();
    if (child < 0)
        return 1;
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        execvp(command[0], command);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child)
        return 1;
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", command[0]);
        return 1;
    }
    std::printf("seconds %.4f\ncpuSeconds %.4f\npeakKiB %ld\n", seconds, processorSeconds(usage),
                usage.ru_maxrss);
    return 0;
}

int backupScan(const char *device, const char *password, const char *database, int runs)
{
    const QList<backup::DeviceBackup> found = backup::findBackups(QString::fromLocal8Bit(device));
    QElapsedTimer timer;
    timer.start();
    const auto keys = backup::unlockBackup(found.first(), QByteArray(password));
    const double unlockSeconds = double(timer.nsecsElapsed()) / 1e9;
    const MessageSource encrypted = openBackupMessages(found.first(), keys.get());
    const MessageSource plain = MessageSource::databaseFile(QString::fromLocal8Bit(database));
    double bestEncrypted = std::numeric_limits<double>::infinity();
    double bestPlain = std::numeric_limits<double>::infinity();
    qsizetype encryptedCount = 0;
    qsizetype plainCount = 0;
    for (int run = 0; run < runs; ++run) {
        timer.restart();
        encryptedCount = readMessages(encrypted).size();
        bestEncrypted = std::min(bestEncrypted, double(timer.nsecsElapsed()) / 1e9);
        timer.restart();
        plainCount = readMessages(plain).size();
        bestPlain = std::min(bestPlain, double(timer.nsecsElapsed()) / 1e9);
    }
    if (encryptedCount != plainCount) {
        std::fprintf(stderr, "the backup read %lld messages, the database %lld\n",
                     static_cast<long long>(encryptedCount), static_cast<long long>(plainCount));
        return 1;
    }
    std::printf("unlockSeconds %.3f\nencryptedScanSeconds %.4f\nplainScanSeconds %.4f\n"
                "messages %lld\n",
                unlockSeconds, bestEncrypted, bestPlain, static_cast<long long>(plainCount));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3)
        return usage();
    const QByteArray command = argv[1];
    try {
        if (command == "messages" && argc <= 4)
            return messages(argv[2], argc == 4 ? argv[3] : nullptr);
        if (command == "parse" && (argc == 5 || argc == 6))
            return parse(argv[2], std::atoi(argv[3]), std::atoi(argv[4]),
                         argc == 6 ? argv[5] : nullptr);
        if (command == "run")
            return run(argv + 2);
        if (command == "backup" && argc == 6)
            return backupScan(argv[2], argv[3], argv[4], std::atoi(argv[5]));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return usage();
}
