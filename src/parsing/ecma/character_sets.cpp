/*
 * Builds four fixed sets of UTF-16 units, each in a static local filled by a lambda on the first
 * call and then handed out by const reference. The language makes that initialisation happen once
 * even when several threads call together, and later calls only return the finished set.
 */
#include "parsing/ecma/character_sets.h"

namespace korvis::ecma {

const CodeUnitSet &digitSet()
{
    static const CodeUnitSet set = [] {
        CodeUnitSet result;
        result.addRange(u'0', u'9');
        return result;
    }();
    return set;
}

const CodeUnitSet &wordSet()
{
    static const CodeUnitSet set = [] {
        CodeUnitSet result;
        result.addRange(u'0', u'9');
        result.addRange(u'A', u'Z');
        result.addRange(u'a', u'z');
        result.add(u'_');
        return result;
    }();
    return set;
}

const CodeUnitSet &whiteSpaceSet()
{
    // WhiteSpace (tab, vertical tab, form feed, ZWNBSP and the space separators) and the line
    // terminators. U+0085 and U+180E are not in it.
    static const CodeUnitSet set = [] {
        CodeUnitSet result;
        // Both ends are included: 0x0009 to 0x000D covers tab, line feed, vertical tab, form feed
        // and carriage return, so two of the line terminators come in here.
        result.addRange(0x0009, 0x000D);
        result.add(0x0020);
        result.add(0x00A0);
        result.add(0x1680);
        result.addRange(0x2000, 0x200A);
        result.addRange(0x2028, 0x2029);
        result.add(0x202F);
        result.add(0x205F);
        result.add(0x3000);
        result.add(0xFEFF);
        return result;
    }();
    return set;
}

const CodeUnitSet &lineTerminatorSet()
{
    static const CodeUnitSet set = [] {
        CodeUnitSet result;
        result.add(0x000A);
        result.add(0x000D);
        result.addRange(0x2028, 0x2029);
        return result;
    }();
    return set;
}

} // namespace korvis::ecma
