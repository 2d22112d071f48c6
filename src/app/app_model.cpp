/*
 * Keeps the application's state on the event loop and moves the slow work to workers. A load
 * passes from load() through scanFinished() and parseFinished() to applyLoad(), which swaps in the
 * new messages, index and figures together; completeSearchIndex() adds the index's texts
 * afterwards. An export passes from exportMessages() to exportWritten(). Workers get copies or
 * moved values, and their results come back as callbacks through whenFinished(), so members are
 * changed without locks. A failed load leaves the earlier messages in place, and a change of rules
 * starts a new load when messages are present.
 */
#include "app/app_model.h"

#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include "app/default_places.h"
#include "app/filters.h"
#include "app/source_name.h"
#include "app/user_rules_file.h"
#include "app/when_finished.h"
#include "export/durable_file.h"
#include "export/import_writer.h"

namespace korvis {

// m_documents is declared before m_config, so the documents have already been moved into it when
// the configuration is built. That is why the member is read there and not the parameter, which is
// moved from by then.
AppModel::AppModel(ConfigDocuments documents, QSettings *preferences, RuleCompilation compilation,
                   QObject *parent)
    : QObject(parent)
    , m_documents(std::move(documents))
    , m_config(ParsingConfig::fromDocuments(m_documents, compilation))
    , m_preferences(preferences)
    , m_source(MessageSource::databaseFile(defaultDatabasePath()))
{
    // An invalid QVariant means that the key is absent. A stored empty string is valid and does
    // set the folder, so "no folder" is kept by removing the key, as setExportFolder() does.
    const QVariant folder = m_preferences->value(QLatin1String(preference_keys::exportFolder));
    if (folder.isValid())
        m_exportFolder = folder.toString();
    const QVariant lastExport =
        m_preferences->value(QLatin1String(preference_keys::lastExportDate));
    bool isNumber = false;
    // A value that isn't a number leaves the date unset; without the flag it would convert to 0
    // and show as an export in 1970.
    const qint64 lastExportMs = lastExport.toLongLong(&isNumber);
    if (lastExport.isValid() && isNumber)
        m_lastExportDate = QDateTime::fromMSecsSinceEpoch(lastExportMs);
    // Nothing can be connected to logged() during construction, so views find this line through
    // logs().
    if (!m_documents.userRulesProblem.isEmpty()) {
        log(QStringLiteral("Your own rules couldn’t be used (%1); the shipped rules still work.")
                .arg(m_documents.userRulesProblem),
            LogLevel::warn);
    }
}

std::vector<RuleStatistics> AppModel::ruleStatistics() const
{
    // Verdicts and exhausted counts refer to rules by position. Until the new load is in, counting
    // them against the new list would credit the wrong rules, so each rule gets default figures;
    // the vector still has one entry per rule.
    if (m_verdictsOutdated)
        return std::vector<RuleStatistics>(m_config.patterns().size());
    return korvis::ruleStatistics(m_config.patterns(), m_messages, m_exhaustedRules);
}

// Works on a copy of the documents and touches the members only after building and saving have
// succeeded, so an exception on the way leaves the model's rules as they were.
bool AppModel::setUserRules(const QList<UserRule> &rules)
{
    if (isBusy(m_activity)) {
        log(QStringLiteral("Your rules weren’t changed: wait for the running work to finish."),
            LogLevel::warn);
        return false;
    }
    ConfigDocuments documents = m_documents;
    documents.userRules = rules;
    documents.userRulesProblem.clear();
    bool refused = false;
    try {
        // Built before anything is written: rules that the configuration refuses throw here and
        // never reach the document.
        ParsingConfig config = ParsingConfig::fromDocuments(documents);
        if (!documents.userRulesPath.isEmpty()) {
            // The digest stands for the document as it was last read, and lets saveUserRules()
            // notice a change made elsewhere.
            QByteArray readDigest = m_documents.userRulesDigest;
            if (!m_documents.userRulesProblem.isEmpty()) {
                log(QStringLiteral("Your unreadable rules document was kept as %1.")
                        .arg(setAsideUserRules(documents.userRulesPath)));
                // The unreadable document has just been set aside, so its digest no longer
                // describes what the new one replaces.
                readDigest.clear();
            }
            const std::optional<QByteArray> saved =
                saveUserRules(rules, documents.userRulesPath, readDigest);
            // No digest back means that the document had changed. The rules just asked for are
            // dropped, and both the documents and the configuration are made again from what is
            // read now; should that throw, the members still hold the old ones.
            refused = !saved;
            if (refused) {
                log(QStringLiteral("Your rules were changed elsewhere; they have been read again."),
                    LogLevel::warn);
                documents = withUserRules(m_documents, documents.userRulesPath);
                config = ParsingConfig::fromDocuments(documents);
            } else {
                // The next save compares against what was just written, not against the earlier
                // reading.
                documents.userRulesDigest = *saved;
            }
        }
        m_config = std::move(config);
    } catch (const std::exception &error) {
        log(QStringLiteral("Your rules couldn’t be saved: %1").arg(QString::fromUtf8(error.what())),
            LogLevel::error);
        return false;
    }
    // Both members are replaced before configChanged() is emitted, so a slot that reads config()
    // and documents() sees a matching pair.
    m_documents = std::move(documents);
    // The verdicts on screen name rules by position, which the new list may have shifted.
    m_verdictsOutdated = !m_messages.isEmpty();
    emit configChanged();
    if (!m_messages.isEmpty())
        load();
    // False also covers the case where the rules were read again: the configuration did change
    // then, but not to the rules that were passed in.
    return !refused;
}

QList<LogEntry> AppModel::logs() const
{
    return QList<LogEntry>(m_log.begin(), m_log.end());
}

void AppModel::log(const QString &message, LogLevel level)
{
    // Newest first, so cutting the deque to its maximum drops from the back: entry 501 pushes out
    // the oldest one.
    m_log.push_front({QDateTime::currentDateTime(), level, message});
    if (qsizetype(m_log.size()) > maximumLogEntries)
        m_log.resize(maximumLogEntries);
    emit logged(m_log.front());
}

// log() puts its entry at the front, from where it is copied with its time, so the summary and the
// log show the same line.
void AppModel::record(OperationSummary &summary, const QString &message, LogLevel level)
{
    log(message, level);
    summary.lines.append(m_log.front());
}

void AppModel::setSource(MessageSource source)
{
    m_source = std::move(source);
    emit sourceChanged();
}

void AppModel::setExportFolder(const std::optional<QString> &folder)
{
    m_exportFolder = folder;
    if (folder)
        m_preferences->setValue(QLatin1String(preference_keys::exportFolder), *folder);
    else
        m_preferences->remove(QLatin1String(preference_keys::exportFolder));
    // Writes the change out now instead of leaving it to QSettings' own later moment.
    m_preferences->sync();
    emit preferencesChanged();
}

void AppModel::setActivity(Activity activity)
{
    m_activity = std::move(activity);
    emit activityChanged();
}

// Starts the first stage and returns. Each way a load can end, by failure, with no messages or
// with a list, emits loadFinished() with the lines recorded since the reset here.
void AppModel::load()
{
    m_loadSummary = {};
    const QString name = sourceName(m_source);
    setActivity(ScanningActivity{name});
    record(m_loadSummary, scanningLine(name));
    for (const QString &warning : m_source.warnings())
        record(m_loadSummary, warning, LogLevel::warn);
    // The source and the progress callback are captured by value, so a setSource() during the scan
    // affects the next load and not this one.
    whenFinished(QtConcurrent::run([source = m_source, progress = m_scanProgress] {
                     return scanStage(source, progress);
                 }),
                 this, [this](ScanResult result) { scanFinished(std::move(result)); });
}

void AppModel::scanFinished(ScanResult result)
{
    // Neither branch touches the messages, index or stats: the list of the previous load stays.
    // Denied access has an activity of its own, while other failures carry their text and whether
    // chat.db was missing.
    if (result.failure) {
        if (result.failure->type == WorkerFailure::Type::accessDenied) {
            setActivity(NeedsAccessActivity{});
            record(m_loadSummary, QStringLiteral("Full Disk Access needed."), LogLevel::error);
        } else {
            setActivity(FailedActivity{result.failure->text,
                                       result.failure->type == WorkerFailure::Type::chatDbMissing});
            record(m_loadSummary, QStringLiteral("Scan failed: ") + result.failure->text,
                   LogLevel::error);
        }
        emit loadFinished(m_loadSummary);
        return;
    }
    // An empty scan is a successful load. It goes through applyLoad() so that the earlier list is
    // cleared, and skips the parse stage.
    if (result.records.isEmpty()) {
        applyLoad({}, SearchIndex(), Stats({}), {});
        record(m_loadSummary, QStringLiteral("No bank SMS found."));
        emit loadFinished(m_loadSummary);
        return;
    }
    // The count is read here, before the records are moved into the parse request below.
    setActivity(ParsingActivity{result.records.size()});
    record(m_loadSummary, QStringLiteral("Parsing %1 message(s)…").arg(result.records.size()));
    // The records move on to the parse stage, which lets go of them before building the index.
    whenFinished(
        QtConcurrent::run([request = ParseRequest{m_documents.banksJson, m_documents.patternsJson,
                                                  std::move(result.records), m_documents.userRules},
                           indexed = m_searchIndexed]() mutable {
            // The lambda is mutable because a const capture could not be moved from, and the
            // records are meant to be handed over rather than copied.
            return parseStage(std::move(request), indexed);
        }),
        this, [this](ParseResult parsed) { parseFinished(std::move(parsed)); });
}

void AppModel::parseFinished(ParseResult result)
{
    // A parse failure is handled like a scan failure: the previous list stays on screen.
    if (result.failure) {
        setActivity(FailedActivity{result.failure->text});
        record(m_loadSummary, QStringLiteral("Parse failed: ") + result.failure->text,
               LogLevel::error);
        emit loadFinished(m_loadSummary);
        return;
    }
    // Laid out once the views have taken in the new messages and painted them, which only
    // needs its facts: on two cores its threads would otherwise hold up that paint.
    QTimer::singleShot(0, this, &AppModel::completeSearchIndex);
    // The timer above fires only when control is back in the event loop, so applyLoad() has stored
    // the new index before completeSearchIndex() looks at it. The exhausted counts are not moved,
    // as they are still needed for the log lines.
    applyLoad(std::move(result.messages), std::move(result.searchIndex), std::move(result.stats),
              result.exhaustedRules);
    logExhaustedRules(result.exhaustedRules);
    // Read from the model, because the result's own stats were moved away above.
    const Stats &summary = stats();
    record(m_loadSummary, QStringLiteral("Loaded %1: %2 parsed, %3 unmatched, %4 non-bank.")
                              .arg(summary.total)
                              .arg(summary.parsed)
                              .arg(summary.unmatched)
                              .arg(summary.nonBank));
    emit loadFinished(m_loadSummary);
}

// Everything a finished load changes, found or empty, is in place before any view hears of
// it: a view that reads the activity or the rule figures on messagesChanged sees the new load's.
void AppModel::applyLoad(QList<ScannedMessage> messages, SearchIndex index, Stats stats,
                         ExhaustedRuleCounts exhausted)
{
    // The previous load's messages are let go of on a worker: freeing a million of them one by
    // one would hold up the event loop.
    if (!m_messages.isEmpty()) {
        (void)QtConcurrent::run([previous = std::exchange(m_messages, {}),
                                 previousIndex = std::exchange(m_searchIndex, {})] {});
    }
    // The exchange above left both members empty and gave their contents to the worker, which
    // frees them with its lambda.
    m_messages = std::move(messages);
    m_searchIndex = std::move(index);
    m_stats = std::move(stats);
    // Marks index work still under way as stale: texts started at version 3 are dropped once this
    // makes it 4.
    ++m_messagesVersion;
    m_exhaustedRules = std::move(exhausted);
    // The new messages were parsed with the current rules, so ruleStatistics() can count again.
    m_verdictsOutdated = false;
    // Set directly, since setActivity() would emit activityChanged() ahead of messagesChanged().
    m_activity = ReadyActivity{};
    emit messagesChanged();
    emit activityChanged();
}

void AppModel::completeSearchIndex()
{
    // Nothing to lay out when the model keeps no index or the texts are already there.
    if (!m_searchIndexed || m_searchIndex.hasTexts())
        return;
    // The worker holds its own copies of the list and the index, so a load that replaces the
    // members meanwhile doesn't disturb it.
    whenFinished(QtConcurrent::run([messages = m_messages, facts = m_searchIndex] {
                     return facts.withTexts(messages);
                 }),
                 this, [this, version = m_messagesVersion](SearchIndex index) {
                     if (version != m_messagesVersion)
                         return; // laid out for messages that a later load replaced
                     m_searchIndex = std::move(index);
                     emit searchIndexCompleted();
                 });
}

// One line per rule, before the summary, so that the summary stays the load's closing line.
void AppModel::logExhaustedRules(const ExhaustedRuleCounts &exhausted)
{
    const std::vector<CompiledPattern> &patterns = m_config.patterns();
    // Positions count from 0 and are shown from 1: position 0 reads "Rule #1". A position outside
    // the current list, or a rule without a description, is reported by number alone.
    for (const auto &[rule, messages] : exhausted) {
        QString name = QStringLiteral("Rule #%1").arg(rule + 1);
        if (std::size_t(rule) < patterns.size() && !patterns[rule].pattern.description.isEmpty())
            name += QStringLiteral(" · ") + patterns[rule].pattern.description;
        record(m_loadSummary,
               QStringLiteral("%1 — gave up on %2 message(s) that would take too long to match; "
                              "it’s treated as not matching them.")
                   .arg(name, QString::number(messages)),
               LogLevel::warn);
    }
}

} // namespace korvis

namespace korvis {

// Counts what the scope admits, then hands the same scope and list to the worker. When nothing
// matches, exportFinished() is emitted before this returns and the activity stays as it was.
void AppModel::exportMessages(const QSet<QString> &excluded, const QString &folder,
                              std::optional<qint64> fromMs, std::optional<qint64> toMs)
{
    m_exportSummary = {};
    ExportRequest request{m_messages, {excluded, fromMs, toMs}, folder};
    // Counted rather than gathered: the worker reads the loaded messages themselves.
    qsizetype total = 0;
    qsizetype failures = 0;
    // The request shares its data with m_messages. Iterating without as_const would detach the
    // list and copy all the messages.
    for (const ScannedMessage &message : std::as_const(m_messages)) {
        if (!request.scope.includes(message))
            continue;
        // Messages of any other status are left out of both counts.
        if (message.status == MatchStatus::matched)
            ++total;
        else if (message.status == MatchStatus::unmatched)
            ++failures;
    }
    // Unmatched messages alone are enough to go on: with 0 matched and 3 unmatched the export runs
    // and announces 0 transactions.
    if (total == 0 && failures == 0) {
        record(m_exportSummary, QStringLiteral("No messages match the current filters."),
               LogLevel::warn);
        emit exportFinished(m_exportSummary);
        return;
    }
    setActivity(ExportingActivity{0, total});
    record(m_exportSummary,
           QStringLiteral("Writing %1 transaction(s) to %2…").arg(total).arg(folder));
    whenFinished(QtConcurrent::run([request = std::move(request)] { return exportStage(request); }),
                 this, [this](const ExportResult &result) { exportWritten(result); });
}

void AppModel::exportWritten(const ExportResult &result)
{
    // Ends the export the same way for a failed worker and for unsaved preferences: activity
    // first, then the log line, then the signal.
    const auto fail = [this](const QString &text) {
        setActivity(FailedActivity{text});
        record(m_exportSummary, QStringLiteral("Export failed: ") + text, LogLevel::error);
        emit exportFinished(m_exportSummary);
    };
    if (result.failure) {
        fail(*result.failure);
        return;
    }
    // One reading of the clock serves both the member and the stored value.
    const QDateTime now = QDateTime::currentDateTime();
    m_lastExportDate = now;
    m_preferences->setValue(QLatin1String(preference_keys::lastExportDate),
                            now.toMSecsSinceEpoch());
    m_preferences->sync();
    emit preferencesChanged();
    // sync() writes the values out, so status() tells right after it whether that worked. The
    // worker has already reported success here, yet the operation ends as failed.
    if (m_preferences->status() != QSettings::NoError) {
        fail(QStringLiteral("Couldn't save the export date in the preferences."));
        return;
    }
    setActivity(ReadyActivity{});
    QString summary = QStringLiteral("Exported %1 transaction(s) → %2")
                          .arg(result.written)
                          .arg(QLatin1String(ImportWriter::transactionsFileName));
    // With 12 written and 3 failed the line names both files with their counts; with none failed
    // it names the transactions file alone.
    if (result.failed > 0) {
        summary += QStringLiteral(" and %1 unmatched → %2")
                       .arg(result.failed)
                       .arg(QLatin1String(ImportWriter::failuresFileName));
    }
    summary +=
        QStringLiteral(". Pick the file(s) in Korvis’ “Import from backup” screen on your iPhone.");
    record(m_exportSummary, summary);
    emit exportFinished(m_exportSummary);
}

} // namespace korvis
