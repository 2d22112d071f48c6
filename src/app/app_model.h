#pragma once

#include <deque>
#include <optional>

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QSettings>

#include "app/activity.h"
#include "app/export_worker.h"
#include "app/load_workers.h"
#include "app/log_entry.h"
#include "app/operation_summary.h"
#include "app/search_index.h"
#include "app/stats.h"
#include "messages/message_source.h"
#include "parsing/config.h"
#include "parsing/config_documents.h"
#include "parsing/rule_statistics.h"

namespace korvis {

// The one application state that every view reads. Lives on the event loop; its two load
// stages run on background workers that receive and return plain values.
class AppModel : public QObject
{
    Q_OBJECT

public:
    static constexpr qsizetype maximumLogEntries = 500;

    // Builds the configuration from `documents` (throws ConfigError as it does); the parse
    // workers build theirs from the same texts. `preferences` must outlive the model.
    // `compilation` inBackground is for a program that ends with std::_Exit, as the window does.
    // Elsewhere a model left for the end of the process to reclaim (the command line's scan
    // leaves its own) could leave the rules' thread running among the static destructors,
    // whose objects that thread uses.
    AppModel(ConfigDocuments documents, QSettings *preferences,
             RuleCompilation compilation = RuleCompilation::now, QObject *parent = nullptr);

    const ParsingConfig &config() const { return m_config; }
    // What the configuration was built from, the user's own rules among them.
    const ConfigDocuments &documents() const { return m_documents; }
    // How each rule of config() did in the current load, in its order.
    std::vector<RuleStatistics> ruleStatistics() const;
    // Replaces the user's own rules: keeps them in their document when the documents name one,
    // rebuilds the configuration and loads again when messages were loaded, so that every
    // verdict follows the new rules. Returns false, with the reason logged, when a load or an
    // export is running or the document cannot be written; nothing changes then. Returns false
    // too when another window or program changed the document since it was read: then nothing
    // is written, and the rules are read again from it, as if they had been set to those.
    bool setUserRules(const QList<UserRule> &rules);
    // Where loads read: the user's chat.db unless told otherwise.
    const MessageSource &source() const { return m_source; }
    void setSource(MessageSource source);
    // The Messages database file that loads read; empty when the source is a phone backup.
    QString databasePath() const { return m_source.path(); }
    void setDatabasePath(const QString &path) { setSource(MessageSource::databaseFile(path)); }
    const QList<ScannedMessage> &messages() const { return m_messages; }
    // Always the index of messages(): the two are replaced together. Its texts follow on their
    // own once a load is ready (searchIndexCompleted). Empty when the model keeps no index
    // (setSearchIndexed).
    const SearchIndex &searchIndex() const { return m_searchIndex; }
    const Activity &activity() const { return m_activity; }
    QList<LogEntry> logs() const;
    const std::optional<QString> &exportFolder() const { return m_exportFolder; }
    const std::optional<QDateTime> &lastExportDate() const { return m_lastExportDate; }
    // Always those of messages(): the two are replaced together.
    const Stats &stats() const { return m_stats; }

    void log(const QString &message, LogLevel level = LogLevel::info);
    void setExportFolder(const std::optional<QString> &folder);

    // Reads and parses the database; ends with loadFinished(). Does not refuse a second call:
    // the views offer none while the activity is busy.
    void load();
    // Writes the import files for the loaded messages that the filter's bounds and excluded
    // senders admit (fromMs inclusive, toMs exclusive); ends with exportFinished(), which may
    // come before this returns.
    void exportMessages(const QSet<QString> &excluded, const QString &folder,
                        std::optional<qint64> fromMs, std::optional<qint64> toMs);

    // Whether loads build the search index (the default). A user of the model that never
    // searches turns it off: a load then takes less time and memory.
    void setSearchIndexed(bool indexed) { m_searchIndexed = indexed; }

    // Reports scan progress from the worker thread (for the command line's progress line).
    void setScanProgress(ScanProgress progress) { m_scanProgress = std::move(progress); }

signals:
    // A load replaced messages() and searchIndex().
    void messagesChanged();
    // searchIndex() has its texts laid out now, for the same messages().
    void searchIndexCompleted();
    void activityChanged();
    // `entry` is now the newest line of logs().
    void logged(const korvis::LogEntry &entry);
    // The export folder or the last export date changed.
    void preferencesChanged();
    void sourceChanged();
    // config() and documents() were rebuilt with other user rules.
    void configChanged();
    void loadFinished(const korvis::OperationSummary &summary);
    void exportFinished(const korvis::OperationSummary &summary);

private:
    // Logs a line of the operation that `summary` follows.
    void record(OperationSummary &summary, const QString &message, LogLevel level = LogLevel::info);
    void setActivity(Activity activity);
    void scanFinished(ScanResult result);
    void parseFinished(ParseResult result);
    // Replaces messages(), searchIndex() and stats() together.
    void applyLoad(QList<ScannedMessage> messages, SearchIndex index, Stats stats,
                   ExhaustedRuleCounts exhausted);
    // Lays out the texts of searchIndex() off the event loop.
    void completeSearchIndex();
    void logExhaustedRules(const ExhaustedRuleCounts &exhausted);
    void exportWritten(const ExportResult &result);

    ConfigDocuments m_documents;
    ParsingConfig m_config;
    QSettings *m_preferences;
    MessageSource m_source;
    QList<ScannedMessage> m_messages;
    SearchIndex m_searchIndex;
    Stats m_stats{{}};
    // Counts the replacements of m_messages, so that an index laid out for a list that was
    // replaced meanwhile is dropped.
    quint64 m_messagesVersion = 0;
    ExhaustedRuleCounts m_exhaustedRules; // of the load that made m_messages
    // The rules changed since m_messages were parsed: their rule positions mean other rules.
    bool m_verdictsOutdated = false;
    bool m_searchIndexed = true;
    Activity m_activity = IdleActivity{};
    std::deque<LogEntry> m_log; // newest first
    std::optional<QString> m_exportFolder;
    std::optional<QDateTime> m_lastExportDate;
    ScanProgress m_scanProgress;
    OperationSummary m_loadSummary;
    OperationSummary m_exportSummary;
};

namespace preference_keys {
inline constexpr auto exportFolder = "korvis.exportFolder";
inline constexpr auto lastExportDate = "korvis.lastExportDate";
} // namespace preference_keys

} // namespace korvis
