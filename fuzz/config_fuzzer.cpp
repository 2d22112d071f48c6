// Both configuration documents from one input (split at the first NUL): either the build
// raises ConfigError or it gives a configuration whose parser survives a few messages.
#include <QDateTime>

#include "fuzz_input.h"
#include "parsing/config.h"
#include "parsing/config_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace korvis;
    const auto [banks, patterns] = fuzzing::splitAtNul(fuzzing::bytesOf(data, size));
    std::optional<ParsingConfig> config;
    try {
        config =
            ParsingConfig::fromJsonStrings(QString::fromUtf8(banks), QString::fromUtf8(patterns));
    } catch (const ConfigError &) {
        return 0;
    }
    (void)config->brokenPatterns();
    const Parser parser = config->parser();
    const QDateTime receivedAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    for (const Bank &bank : config->catalog().banks()) {
        for (const QString &code : bank.codes) {
            const QString text = QStringLiteral("Dear customer, your account 1000XXXX1234 was "
                                                "debited with ETB 1,500.00 ref FT23ABC from ")
                                 + code;
            (void)parser.scan(text, receivedAt, code);
            (void)parser.explain(text, code);
        }
    }
    return 0;
}
