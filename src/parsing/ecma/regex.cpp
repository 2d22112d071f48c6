#include "parsing/ecma/regex.h"

#include "parsing/ecma/capture_records.h"
#include "parsing/ecma/engine_choice.h"
#include "parsing/ecma/exact_matcher.h"
#include "parsing/ecma/match_state.h"
#include "parsing/ecma/pattern_analysis.h"
#include "parsing/ecma/pattern_parser.h"
#include "parsing/ecma/pcre_translator.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <algorithm>
#include <variant>

#include <pcre2.h>

namespace korvis {

namespace {

// Generous limits: a rule that needs more than this is pathological, and its message counts as
// not matched rather than stalling the whole parse. PCRE2 gives every start position a fresh
// match limit and counts a repeated unit such as a{1000} as one step however far it reads, so
// a search's limit per start is what its share of EcmaRegex::searchSteps affords for every
// start it may try at the pattern's heaviest step, and never more than matchLimit; the
// shipped rules need a few thousand steps on a long SMS. The backtracking matcher counts every
// unit it reads and shares one limit across the start positions.
constexpr uint32_t matchLimit = 1'000'000;
constexpr std::uint64_t exactStepLimit = 1'000'000;
// A first try with this part of a search's share settles every ordinary search; only one that
// runs out of it is run again with the rest.
constexpr std::uint64_t firstTryDivisor = 16;
// The depth and heap limits act on the interpreter; JIT code observes the match limit but neither
// of these.
constexpr uint32_t depthLimit = 10'000'000;
// PCRE2 takes this limit in kibibytes, so the value is 256 MiB.
constexpr uint32_t heapLimitKibibytes = 256 * 1024;
// The stack grows fourfold on demand: 256 KiB, 1, 4, 16 and finally 64 MiB.
constexpr std::size_t firstJitStackBytes = 256 * 1024;
constexpr std::size_t largestJitStackBytes = 64 * 1024 * 1024;

// The per-thread working state of matching: match data, the JIT stack and the match context
// are never shared, so compiled patterns can be used from every thread at once.
class ThreadMatchResources
{
public:
    ThreadMatchResources()
        : m_context(pcre2_match_context_create(nullptr))
    {
        pcre2_set_depth_limit(m_context, depthLimit);
        pcre2_set_heap_limit(m_context, heapLimitKibibytes);
        createJitStack(firstJitStackBytes);
    }

    ~ThreadMatchResources()
    {
        if (m_data)
            pcre2_match_data_free(m_data);
        if (m_jitStack)
            pcre2_jit_stack_free(m_jitStack);
        pcre2_match_context_free(m_context);
    }

    // The object owns raw PCRE2 handles, and a copy would free them twice.
    ThreadMatchResources(const ThreadMatchResources &) = delete;
    ThreadMatchResources &operator=(const ThreadMatchResources &) = delete;

    pcre2_match_context *context() { return m_context; }
    ecma::CaptureRecords &records() { return m_records; }

    // Returns match data with room for the whole match plus the given number of groups. It grows
    // but does not shrink: 3 groups get the minimum of 16 pairs, 20 groups get 21. A pointer from
    // an earlier call is invalid once the data has been replaced.
    pcre2_match_data *dataFor(uint32_t groups)
    {
        if (!m_data || m_dataPairs < groups + 1) {
            if (m_data)
                pcre2_match_data_free(m_data);
            m_dataPairs = std::max<uint32_t>(groups + 1, 16);
            m_data = pcre2_match_data_create(m_dataPairs, nullptr);
        }
        return m_data;
    }

    // Returns false once the largest size is reached, which ends the retry loop in matchOnEngine.
    // The larger stack stays with the thread for later matches.
    bool growJitStack()
    {
        if (m_jitStackBytes >= largestJitStackBytes)
            return false;
        createJitStack(std::min(m_jitStackBytes * 4, largestJitStackBytes));
        return true;
    }

private:
    // Frees the old stack before creating the new one, so it must not be called while a match is
    // running. The new stack has to be assigned again because the context still points to the old
    // one.
    void createJitStack(std::size_t bytes)
    {
        if (m_jitStack)
            pcre2_jit_stack_free(m_jitStack);
        m_jitStack = pcre2_jit_stack_create(32 * 1024, bytes, nullptr);
        m_jitStackBytes = bytes;
        pcre2_jit_stack_assign(m_context, nullptr, m_jitStack);
    }

    pcre2_match_context *m_context = nullptr;
    pcre2_match_data *m_data = nullptr;
    uint32_t m_dataPairs = 0;
    pcre2_jit_stack *m_jitStack = nullptr;
    std::size_t m_jitStackBytes = 0;
    ecma::CaptureRecords m_records;
};

// Created at the first match on a thread and destroyed when that thread ends.
ThreadMatchResources &threadResources()
{
    thread_local ThreadMatchResources resources;
    return resources;
}

// Bridges PCRE2's C callback to the MatchState passed to pcre2_set_callout. By PCRE2's convention,
// 0 continues, a positive value fails at this point and backtracks, and a negative value ends the
// search with that result.
int onCallout(pcre2_callout_block *block, void *data)
{
    auto *state = static_cast<ecma::MatchState *>(data);
    const ecma::EngineCaptures captures{block->offset_vector, block->capture_top};
    return state->onCallout(block->pattern_position, captures, block->current_position);
}

QString engineErrorText(int code)
{
    PCRE2_UCHAR buffer[256];
    const int length = pcre2_get_error_message(code, buffer, sizeof buffer / sizeof buffer[0]);
    if (length < 0)
        return QStringLiteral("error ") + QString::number(code);
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer), length);
}

QString refusalReason(int errorCode)
{
    if (errorCode == PCRE2_ERROR_LOOKBEHIND_NOT_FIXED_LENGTH)
        return QStringLiteral("a look-behind of variable length that PCRE2 refuses");
    if (errorCode == PCRE2_ERROR_LOOKBEHIND_TOO_COMPLICATED)
        return QStringLiteral("a look-behind with more alternatives than PCRE2 takes");
    if (errorCode == PCRE2_ERROR_LOOKBEHIND_TOO_LONG)
        return QStringLiteral("a look-behind longer than 65535 units");
    return QStringLiteral("PCRE2 refuses it: ") + engineErrorText(errorCode);
}

} // namespace

EcmaMatch::EcmaMatch(EcmaMatchStatus status)
    : m_status(status)
{}

EcmaMatch::EcmaMatch(QStringView subject, CaptureOffsets offsets)
    : m_status(EcmaMatchStatus::matched)
    , m_subject(subject)
    , m_offsets(std::move(offsets))
{}

// Offsets come in pairs, so four of them mean two groups. A result without a match has none, which
// makes every group read as not captured.
int EcmaMatch::groupCount() const
{
    return int(m_offsets.size() / 2);
}

bool EcmaMatch::hasCaptured(int group) const
{
    // An unset group has a negative start. The range is tested first, so any group number can be
    // asked for.
    return group >= 0 && group < groupCount() && m_offsets[2 * qsizetype(group)] >= 0;
}

qsizetype EcmaMatch::capturedStart(int group) const
{
    return hasCaptured(group) ? m_offsets[2 * qsizetype(group)] : -1;
}

qsizetype EcmaMatch::capturedEnd(int group) const
{
    return hasCaptured(group) ? m_offsets[2 * qsizetype(group) + 1] : -1;
}

QStringView EcmaMatch::capturedView(int group) const
{
    if (!hasCaptured(group))
        return {};
    const qsizetype start = m_offsets[2 * qsizetype(group)];
    const qsizetype end = m_offsets[2 * qsizetype(group) + 1];
    // An empty capture is still a capture: keep the view non-null.
    if (start == end)
        return QStringView(u"", 0);
    return QStringView(m_subject.data() + start, end - start);
}

std::optional<QString> EcmaMatch::captured(int group) const
{
    if (!hasCaptured(group))
        return std::nullopt;
    return capturedView(group).toString();
}

struct EcmaRegex::Compiled
{
    pcre2_code *code = nullptr; // null when the backtracking matcher runs the pattern
    ecma::MatchPlan plan;
    QString translated;
    std::optional<ecma::ExactProgram> exact;
    QString exactReason;
    std::vector<QString> groupNames; // by group number
    int captureCount = 0;
    bool jit = false;
    std::uint64_t stepWeight = 1; // units that one engine step may read

    ~Compiled()
    {
        if (code)
            pcre2_code_free(code);
    }

    // Null once the pattern is on PCRE2; otherwise why it cannot be.
    std::optional<ecma::EngineRefusal> compileOnEngine(const ecma::ParsedPattern &parsed,
                                                       const EcmaRegexOptions &options);
    EcmaMatch matchOnEngine(QStringView subject, qsizetype from, EcmaWorkBudget &budget) const;
    EcmaMatch runOnEngine(QStringView subject, qsizetype from, uint32_t limitPerStart) const;
};

EcmaRegex::EcmaRegex(std::shared_ptr<const Compiled> compiled)
    : m_compiled(std::move(compiled))
{}

std::optional<ecma::EngineRefusal>
EcmaRegex::Compiled::compileOnEngine(const ecma::ParsedPattern &parsed,
                                     const EcmaRegexOptions &options)
{
    std::variant<ecma::Translation, ecma::EngineRefusal> written =
        ecma::translatePattern(parsed, options);
    if (auto *refusal = std::get_if<ecma::EngineRefusal>(&written))
        return std::move(*refusal);
    ecma::Translation &translation = std::get<ecma::Translation>(written);

    uint32_t flags = PCRE2_DOTALL | PCRE2_NEVER_UTF | PCRE2_NEVER_UCP | PCRE2_NEVER_BACKSLASH_C
                     | PCRE2_MATCH_UNSET_BACKREF | PCRE2_ALLOW_EMPTY_CLASS;
    if (translation.flags.caseless)
        flags |= PCRE2_CASELESS;

    pcre2_compile_context *context = pcre2_compile_context_create(nullptr);
    pcre2_set_parens_nest_limit(context, 1000);
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(translation.pattern.data()),
                         translation.pattern.size(), flags, &errorCode, &errorOffset, context);
    pcre2_compile_context_free(context);
    if (!code)
        return ecma::EngineRefusal{refusalReason(errorCode)};
    // Without JIT (an unsupported CPU, or a system that forbids executable memory) the
    // interpreter runs the same code, only slower.
    jit = pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) == 0;
    translated = QString::fromStdU16String(translation.pattern);
    plan = std::move(translation.plan);
    return std::nullopt;
}

EcmaRegex EcmaRegex::compile(const QString &source, EcmaRegexOptions options)
{
    if (source.size() > longestPattern)
        throw EcmaSyntaxError("longer than 16,384 characters, more than any rule needs");
    const ecma::ParsedPattern parsed = ecma::parsePattern(source);
    auto compiled = std::make_shared<Compiled>();
    compiled->stepWeight = std::uint64_t(ecma::heaviestRepetition(*parsed.root));
    compiled->groupNames = parsed.groupNames;
    compiled->captureCount = parsed.captureCount;
    compiled->exactReason = options.exactMatcherOnly ? QStringLiteral("chosen by the caller")
                                                     : ecma::exactMatcherReason(parsed);
    if (compiled->exactReason.isEmpty()) {
        // The pattern is valid JavaScript: only PCRE2 cannot take it.
        if (std::optional<ecma::EngineRefusal> refusal = compiled->compileOnEngine(parsed, options))
            compiled->exactReason = std::move(refusal->reason);
    }
    if (!compiled->exactReason.isEmpty())
        compiled->exact = ecma::compileExactProgram(parsed, options);
    return EcmaRegex(std::move(compiled));
}

EcmaMatch EcmaRegex::match(QStringView subject, qsizetype from) const
{
    EcmaWorkBudget budget(searchSteps);
    return match(subject, from, budget);
}

EcmaMatch EcmaRegex::match(QStringView subject, qsizetype from, EcmaWorkBudget &budget) const
{
    if (from < 0)
        from = 0;
    if (from > subject.size())
        return EcmaMatch(EcmaMatchStatus::noMatch);
    const Compiled &compiled = *m_compiled;
    if (!compiled.exact)
        return compiled.matchOnEngine(subject, from, budget);
    const std::uint64_t grant = std::min(exactStepLimit, budget.remaining());
    if (grant == 0)
        return EcmaMatch(EcmaMatchStatus::gaveUp);
    ecma::ExactSearch search = ecma::exactSearch(*compiled.exact, subject, from, grant);
    budget.spend(search.steps);
    if (search.status != EcmaMatchStatus::matched)
        return EcmaMatch(search.status);
    return EcmaMatch(subject, std::move(search.offsets));
}

EcmaMatch EcmaRegex::Compiled::matchOnEngine(QStringView subject, qsizetype from,
                                             EcmaWorkBudget &budget) const
{
    const std::uint64_t grant = std::min(searchSteps, budget.remaining());
    const std::uint64_t startsTimesWeight = std::uint64_t(subject.size() - from + 1) * stepWeight;
    const auto limitPerStart = [&](std::uint64_t steps) {
        return uint32_t(std::min<std::uint64_t>(matchLimit, steps / startsTimesWeight));
    };
    const std::uint64_t firstShare = grant / firstTryDivisor;
    const uint32_t firstLimit = limitPerStart(firstShare);
    const uint32_t fullLimit = limitPerStart(grant);
    if (fullLimit == 0) {
        budget.spend(grant);
        return EcmaMatch(EcmaMatchStatus::gaveUp);
    }
    if (firstLimit > 0 && firstLimit < fullLimit) {
        EcmaMatch first = runOnEngine(subject, from, firstLimit);
        budget.spend(firstShare);
        if (first.status() != EcmaMatchStatus::gaveUp)
            return first;
        EcmaMatch second = runOnEngine(subject, from, limitPerStart(grant - firstShare));
        budget.spend(grant - firstShare);
        return second;
    }
    budget.spend(grant);
    return runOnEngine(subject, from, fullLimit);
}

EcmaMatch EcmaRegex::Compiled::runOnEngine(QStringView subject, qsizetype from,
                                           uint32_t limitPerStart) const
{
    ThreadMatchResources &resources = threadResources();
    pcre2_set_match_limit(resources.context(), limitPerStart);
    pcre2_match_data *data = resources.dataFor(uint32_t(plan.engineGroupCount));

    static const char16_t emptySubject[1] = {0};
    const char16_t *units = subject.isNull() ? emptySubject : subject.utf16();

    ecma::MatchState state(plan, units, resources.records());
    pcre2_set_callout(resources.context(), plan.callouts.empty() ? nullptr : onCallout, &state);
    // The JIT's own entry skips the checks of pcre2_match, which the arguments pass by
    // construction; it is a good part of the cost of a search that fails early.
    const auto search = jit ? pcre2_jit_match : pcre2_match;
    int result = 0;
    while (true) {
        resources.records().clear();
        result = search(code, reinterpret_cast<PCRE2_SPTR>(units), PCRE2_SIZE(subject.size()),
                        PCRE2_SIZE(from), 0, data, resources.context());
        if (result == PCRE2_ERROR_JIT_STACKLIMIT && resources.growJitStack())
            continue;
        break;
    }
    if (result == PCRE2_ERROR_NOMATCH)
        return EcmaMatch(EcmaMatchStatus::noMatch);
    if (result == PCRE2_ERROR_MATCHLIMIT || result == PCRE2_ERROR_DEPTHLIMIT
        || result == PCRE2_ERROR_HEAPLIMIT || result == PCRE2_ERROR_JIT_STACKLIMIT
        || result == PCRE2_ERROR_NOMEMORY)
        return EcmaMatch(EcmaMatchStatus::gaveUp);
    if (result <= 0)
        return EcmaMatch(EcmaMatchStatus::engineError);
    const ecma::EngineCaptures captures{pcre2_get_ovector_pointer(data), uint32_t(result)};
    CaptureOffsets offsets;
    state.readCaptures(captures, offsets);
    return EcmaMatch(subject, std::move(offsets));
}

// Returns -1 for an unknown name. Unnamed groups have an empty entry and are skipped, so an empty
// name finds nothing; if a name occurs twice, the lowest number is returned.
int EcmaRegex::groupNumber(QStringView name) const
{
    const auto &names = m_compiled->groupNames;
    for (std::size_t group = 1; group < names.size(); ++group) {
        if (!names[group].isEmpty() && names[group] == name)
            return int(group);
    }
    return -1;
}

int EcmaRegex::captureCount() const
{
    return m_compiled->captureCount;
}

// Names come in order of group number with unnamed groups left out, so a position in this list is
// not a group number.
QStringList EcmaRegex::groupNames() const
{
    QStringList names;
    for (std::size_t group = 1; group < m_compiled->groupNames.size(); ++group) {
        if (!m_compiled->groupNames[group].isEmpty())
            names.append(m_compiled->groupNames[group]);
    }
    return names;
}

// Empty when the pattern runs on PCRE2.
QString EcmaRegex::exactMatcherReason() const
{
    return m_compiled->exactReason;
}

// Empty when the backtracking matcher runs the pattern, as the text is stored only after PCRE2 has
// accepted it.
QString EcmaRegex::translatedPattern() const
{
    return m_compiled->translated;
}

} // namespace korvis
