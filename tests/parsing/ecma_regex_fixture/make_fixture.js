#!/usr/bin/env node
// Writes cases.json beside this file: for each case (pattern, flags, input, start offset) what
// Node's own RegExp gives - a syntax error, no match, or the match with the offsets of every
// group. The C++ test reads cases.json and checks EcmaRegex against it, without Node.
//
// Run by hand after changing the list: node tests/parsing/ecma_regex_fixture/make_fixture.js
//
// The C++ test runs every case on both of EcmaRegex's engines: on PCRE2 where it can express the
// pattern, and always on the backtracking matcher.
'use strict';

const fs = require('fs');
const path = require('path');

const cases = [];
let section = '';
let sectionFlags = 'ims';

function begin(name, flags) {
    section = name;
    sectionFlags = flags;
}

function add(pattern, flags, inputs, extra) {
    if (inputs.length === 0) {
        inputs = [''];
    }
    for (const input of inputs) {
        cases.push({section, pattern, flags, input, from: 0, ...extra});
    }
}

// A pattern in the section's flags against each input.
function t(pattern, ...inputs) {
    add(pattern, sectionFlags, inputs, {});
}

// The same with explicit flags.
function f(pattern, flags, ...inputs) {
    add(pattern, flags, inputs, {});
}

// Matching from a start offset, as a global RegExp from lastIndex.
function from(pattern, flags, input, offset) {
    add(pattern, flags, [input], {from: offset});
}

// ---------------------------------------------------------------------------------------------
begin('syntax errors and PCRE-only syntax', 'ims');
t('(?i)a', 'a');
t('(?i:a)', 'a');
t('(?-i:a)', 'a');
t('(?s).', 'a');
t('(?m)^', 'a');
t('(?x)a b', 'ab');
t('(?>a)', 'a');
t('a++', 'aa');
t('a*+', 'aa');
t('a?+', 'aa');
t('a{2}+', 'aa');
t('(?P<name>a)', 'a');
t('(?P=name)', 'a');
t('(?#comment)a', 'a');
t('(?|(a)|(b))', 'a');
t('(?<n>a)(?<n>b)', 'ab');
t('(?<n>a)|(?<n>b)', 'ab');
t('a{2,1}', 'aa');
t('{2}', '{2}');
t('a|*', 'a');
t('a|+b', 'b');
t('(?<=a)*', 'a');
t('(?<!a)+', 'a');
t('\\b+', 'a');
t('\\B*', 'a');
t('^*', 'a');
t('$?', 'a');
t('(', '(');
t(')', ')');
t('a)', 'a)');
t('[', '[');
t('[a', '[a');
t('\\', '\\');
t('[\\', '[\\');
t('[b-a]', 'a');
t('[\\x62-\\x61]', 'a');
t('(?<1a>x)', 'x');
t('(?<>x)', 'x');
t('(?<a)', 'a');
t('(?<a b>x)', 'x');
t('(?<a-b>x)', 'x');
t('\\k<a>(?<b>x)', 'x');
t('(?<a>x)\\k', 'xk');
t('(?<a>x)\\k<', 'xk<');
t('(?<a>x)\\k<a', 'xk<a');
t('[\\k](?<a>x)', 'kx');
t('a**', 'aa');
t('a{1}{2}', 'a');
t('a{1,2}{3}', 'a');
t('x*?*', 'x');
t('x??+', 'x');
t('(?:a', 'a');
t('(?=a', 'a');
t('(?<=a', 'a');
t('(?', 'a');
t('(?<', 'a');
t('(?*)', 'a');
t('(?=a){2,1}', 'a');
t('?', '?');
t('+a', 'a');
t('*a', 'a');
t('(*)', 'a');
t('(|*)', 'a');
t('(?<a>.)(?<b>.)(?<a>.)', 'abc');

// ---------------------------------------------------------------------------------------------
begin('forms JavaScript accepts without u', 'ims');
t('\\p{L}', 'p{L}', 'a');
t('\\P{Lu}', 'P{Lu}', 'A');
t('\\x{41}', 'x{41}', 'A');
t('\\g{-1}', 'g{-1}');
t('\\u{41}', 'u'.repeat(41), 'u'.repeat(40), 'A');
t('\\u{2}', 'uu', 'u{2}');
t('a{,2}', 'a{,2}', 'aa');
t('a{', 'a{');
t('a{1', 'a{1');
t('a{1,', 'a{1,');
t('a{1,2', 'a{1,2');
t('a{x}', 'a{x}');
t('{', '{');
t('}', '}');
t(']', ']');
t('{}', '{}');
t('x{a,b}', 'x{a,b}');
t('a}b', 'a}b');
t('a]b', 'a]b');
t('{1,x}', '{1,x}');
t('^{', '{');
t('\\k<a>', 'k<a>');
t('\\k', 'k');
t('\\k<a', 'k<a');
t('\\A', 'A', 'x');
t('\\Z', 'Z');
t('\\z', 'z');
t('\\h', 'h');
t('\\R', 'R');
t('\\K', 'K');
t('\\Q.\\E', 'Q.E', 'Qx.E');
t('\\e', 'e');
t('\\a', 'a');
t('\\G', 'G');
t('\\N', 'N');
t('\\X', 'X');
t('\\C', 'C');
t('\\g1', 'g1');
t('\\o{1}', 'o{1}');
t('\\i\\j\\l\\m\\o\\q\\y', 'ijlmoqy');
t('\\%\\/\\-\\ \\!\\@\\#', '%/- !@#');
t('\\é', 'é', 'É');
t('[[:alpha:]]', 'a', ':', '[', ']', 'x');
t('[[:alpha:]]+', 'ahp:]');
t('[[:digit:]]x', ':]x', '1x');
t('(?:)', 'abc');
t('()', 'abc');
t('|', 'abc');
t('a||b', 'b');
t('(?=a)*a', 'a');
t('(?=a)+a', 'a', 'b');
t('(?!a)?b', 'b');
t('(?=(a))*', 'a');
t('(?=(a))+', 'a');
t('(?=(a)){2}', 'a');
t('(?=(a))?a', 'a');
t('(?!(a))*b', 'b');
t('(?:\\b)+x', 'x');
t('(?:^)*x', 'yx');
t('(?:$|a)+', 'aa');

// ---------------------------------------------------------------------------------------------
begin('escapes', 'ims');
t('\\d+', '٣٤٥', '12', '１２');
t('\\D', '1', '٣');
t('\\w+', 'é', 'abc_09', 'ſ', 'K');
t('\\W', 'é', '_');
t('\\bé', 'é', 'aé');
t('a\\b', 'a', 'aé', 'ab');
t('é\\B', 'éa', 'é');
t('\\B', '', 'a');
t('\\s', '\t', '\n', '\u000b', '\f', '\r', ' ', '\u00a0', '\u1680', '\u2000', '\u2005', '\u200a',
  '\u2028', '\u2029', '\u202f', '\u205f', '\u3000', '\ufeff', '\u0085', '\u180e', '\u200b', 'a');
t('\\S', '\u00a0', '\u0085', '\u200b', 'x');
t('[^\\s]', '\u00a0', 'x');
t('\\u0041', 'A', 'a');
t('\\u004', 'u004', 'A');
t('\\u00e9', 'é', 'É');
t('\\x41', 'A');
t('\\x4', 'x4');
t('\\x4g', 'x4g');
t('\\xg1', 'xg1');
t('\\cA', '\u0001');
t('\\cz', '\u001a');
t('\\c1', '\\c1');
t('\\c', '\\c');
t('\\c_', '\\c_');
t('\\c*', '\\c');
t('[\\c1]', '\u0011', '1');
t('[\\c_]', '\u001f');
t('[\\c*]', '\\', 'c', '*');
t('[\\c]', '\\', 'c');
t('[\\cA]', '\u0001');
t('\\0', '\u0000');
t('\\00', '\u0000');
t('\\08', '\u00008');
t('\\1', '\u0001');
t('\\12', '\n');
t('\\18', '\u00018');
t('\\8', '8');
t('\\9', '9');
t('\\400', ' 0');
t('\\377', '\u00ff');
t('\\777', '?7');
t('\\47', "'");
t('(a)\\2', 'a\u0002');
t('(a)\\1', 'aa');
t('(a)\\10', 'a\u0008');
t('(a)\\18', 'a\u00018', 'aa8');
t('(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)\\10', 'abcdefghijj');
t('(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)\\11', 'abcdefghija1');
t('[\\1]', '\u0001');
t('[\\8]', '8');
t('[\\08]', '\u0000', '8');
t('[\\0]', '\u0000');
t('[\\b]', '\u0008', 'b');
t('[\\B]', 'B');
t('[\\-]', '-');
t('[\\d-z]', '-', 'z', '5', 'a');
t('[a-\\d]', 'a', '-', '3', 'b');
t('[\\w-\\s]', '-', ' ', 'x');
t('\\f\\n\\r\\t\\v', '\f\n\r\t\u000b');
t('\\/', '/');
t('\\uD83D', '😀');
t('\\uD83D\\uDE00', '😀');
t('\\uDE00', '😀');

// ---------------------------------------------------------------------------------------------
begin('classes', 'ims');
t('[]', '', 'a');
t('[]a', 'a');
t('[^]', '\n', 'a', '');
t('[^]+', 'a\r\nb');
t('a[^]b', 'a\nb', 'a\u2028b');
t('[a-]', '-', 'a');
t('[-a]', '-');
t('[a-z-0]', '-', '0', 'm');
t('[--0]', '.', '/');
t('[a\\]b]+', 'a]b');
t('[.]', '.', 'x');
t('[$^]+', '$^');
t('[^a]', 'a', 'A', 'b');
t('[^a-z]', 'Q', 'é', '1');
f('[^a]', '', 'A');
t('[a-z]', 'K', 'k', '\u212a', 'ſ', 'é');
t('[K]', '\u212a', 'k');
t('[\u212a]', 'k', 'K', '\u212a');
t('[s]', 'ſ', 'S');
t('[ſ]', 's', 'S', 'ſ');
t('[à-ÿ]', 'É', 'Ÿ', '×');
t('[α-ω]+', 'ΣΑΣ', 'ς');
t('[Σ]', 'σ', 'ς');
t('[ς]', 'Σ', 'σ');
t('[µ]', 'μ', 'Μ');
t('[\\s\\S]', '\n');
t('[\\S\\s]+', 'ab\nc');
t('[^\\d\\s]+', 'ab 12');
t('[\\W\\d]', '5', 'a', '.');
t('[^\\W]', 'é', 'a');
t('[\\u0041-\\u005A]+', 'AbC');
f('[\\u0041-\\u005A]+', '', 'AbC');
t('[\\uD800-\\uDBFF]', '😀');
t('[\\uDC00-\\uDFFF]', '😀');
t('[😀]', '\uDE00');
t('[\\x00-\\x7F]+', 'abcé');

// ---------------------------------------------------------------------------------------------
begin('dot and line terminators', '');
for (const flags of ['', 's', 'ims', 'im']) {
    f('.', flags, '\n', '\r', '\u2028', '\u2029', '\u0085', 'a', '');
    f('a.b', flags, 'a\nb', 'a\rb', 'axb');
    f('.+', flags, 'ab\r\ncd');
}
f('.', 's', '😀');
f('^.$', 's', '😀');

// ---------------------------------------------------------------------------------------------
begin('anchors', '');
for (const flags of ['', 'm', 'ims']) {
    f('^b', flags, 'a\nb', 'a\rb', 'a\r\nb', 'a\u2028b', 'a\u2029b', 'a\u0085b', 'b');
    f('a$', flags, 'a\nb', 'a\rb', 'a\r\nb', 'a\u2028b', 'a\u2029b', 'a\u0085b', 'a', 'a\n');
    f('^$', flags, '', '\n', 'a\n\nb', '\r\n');
    f('^\\s*$', flags, 'x\n  \ny');
}
f('^', 'm', 'a\r\n\r\nb');
f('$\\n^', 'm', 'a\n\nb');
f('a$', '', 'a\n');
f('a\\Z', '', 'aZ', 'a');
f('\\A', '', 'A');

// ---------------------------------------------------------------------------------------------
begin('case-insensitive matching', 'i');
t('abc', 'ABC', 'aBc');
t('é', 'É', 'e');
t('É', 'é');
t('ß', 'SS', 'ẞ', 'ß');
t('ẞ', 'ß');
t('s', 'ſ', 'S');
t('ſ', 's', 'S');
t('k', '\u212a', 'K');
t('\u212a', 'k', 'K');
t('i', 'İ', 'ı', 'I');
t('İ', 'i');
t('ı', 'I', 'i');
t('σ', 'Σ', 'ς');
t('ς', 'Σ', 'σ');
t('µ', 'Μ', 'μ');
t('Μ', 'µ');
t('ǅ', 'Ǆ', 'ǆ');
t('ǆ', 'ǅ');
t('ÿ', 'Ÿ');
t('ﬀ', 'FF', 'ﬀ');
t('ΐ', 'Ϊ́');
t('ж', 'Ж');
t('ⓐ', 'Ⓐ');
t('ａ', 'Ａ', 'a');
t('ሰላም', 'ሰላም');
t('ḿ', 'Ḿ');
t('[ǅ]', 'ǆ', 'Ǆ');
t('\\u00e9', 'É');
t('\\xe9', 'É');
t('\\w', 'ſ', '\u212a');
t('[^k]', '\u212a', 'K');
t('[^é]', 'É', 'e');
t('\\W', '\u212a', 'ſ');
f('é', '', 'É');
f('[à-ÿ]', '', 'É');
t('débité', 'DÉBITÉ', 'Débité');
t('\u10d0', '\u1c90');
t('\u1c90', '\u10d0');
t('\u13a0', '\uab70');
t('\uab70', '\u13a0');

// ---------------------------------------------------------------------------------------------
begin('back-references', 'ims');
t('(a)|\\1b', 'b');
t('\\1(a)', 'aa', 'a');
t('(a\\1)', 'aa', 'a');
t('(a)\\1', 'aa', 'aA', 'ab');
f('(a)\\1', '', 'aA');
t('(é)\\1', 'éÉ', 'ée');
f('(é)\\1', '', 'éÉ');
t('(ſ)\\1', 'ſs', 'ſſ');
t('(k)\\1', 'k\u212a', 'kK');
t('(σ)\\1', 'σς', 'σΣ');
t('(\\w+) \\1', 'hello HELLO', 'ab ba');
t('(?<x>a)\\k<x>', 'aa');
t('\\k<x>(?<x>a)', 'a');
t('(?<x>a)|\\k<x>', 'b');
t('(?<x>.)(?<y>.)\\k<y>\\k<x>', 'abba');
t('(?<$dollar>.)\\k<$dollar>', 'xx');
t('(?<_under>.)\\k<_under>', 'xx');
t('(?<é>.)\\k<é>', 'zz');
t('(?<\\u0061>.)\\k<a>', 'qq');
t('(?<a\\u{62}>.)\\k<ab>', 'qq');
t('(?<𝒜>.)\\k<𝒜>', 'qq');
t('(?<\\ud835\\udc9c>.)\\k<𝒜>', 'qq');
t('(?<ab>.)\\k<a\\u0062>', 'qq');
t('(?:(a)|b)\\1', 'b', 'aa');
t('(?:(a)|b)+\\1', 'ab', 'aba', 'abb');
t('(?:(a)|b\\1)+', 'aba', 'abab');
t('(?:b\\1|(a))+', 'aba', 'abab');
t('((a)|b)+\\2', 'aba', 'ab');
t('(?!(a))\\1b', 'b');
t('(?=(a))\\1', 'a');
t('(a)?\\1b', 'b', 'aab');
t('(a*)\\1', 'aaaa', 'aaa');
t('(a*)+\\1', 'aaaa', 'b');
t('(a+)+\\1', 'aaaa');
t('(?:(\\d)\\1)+', '1122334');
t('(a)(?:\\1)+', 'aaaa');
t('(.)\\1{2,}', 'xxxxy');
t('(\\w)\\1?', 'aa', 'a');
t('([a-c])\\1*', 'aAaAb');
t('(?:(x)|y)(?:\\1z)', 'yz', 'xxz');

// ---------------------------------------------------------------------------------------------
begin('quantifiers', 'ims');
t('a{2}', 'aaa', 'a');
t('a{2,}', 'aaaa', 'a');
t('a{2,3}', 'aaaa');
t('a{2,3}?', 'aaaa');
t('a{0}', 'aaa');
t('(a){0}\\1b', 'b');
t('a{0,0}b', 'ab');
t('a*?b', 'aab');
t('a+?', 'aaa');
t('a??b', 'ab');
t('(a+?)(b*?)c', 'aabbc');
t('x{2}y', 'xxy');
t('a{1,}b', 'aaab');
t('.{3}', '😀a');
t('😀+', '😀😀', '\uD83D\uDE00\uDE00');
t('(?:😀)+', '😀😀');
t('a{0,1}?a', 'aa');
t('(?:ab){2,3}', 'abababab');
t('(?:ab){2,3}?', 'abababab');
t('a{3,5}b{1,}?', 'aaaaabbb');
t('\\d{1,3}(?:,\\d{3})*', '1,234,567.89');
t('a{0,100000}', 'aaaa');
t('a{70000}', 'a');
t('a{99999999999,}', 'a');

// ---------------------------------------------------------------------------------------------
begin('captures reset at each iteration', 'ims');
t('(x?)*', '', 'x', 'xxy');
t('(x?)+', '', 'x');
t('(x?){2,}', '', 'x');
t('(x?){2}', '');
t('(x*)*', 'b');
t('(x*)+', 'b', 'xxb');
t('(a|(b))+', 'ab', 'ba', 'abab');
t('((a)|b)+', 'ab', 'ba');
t('(?:(a)|b)*', 'ab', 'ba');
t('(?:(a)|(b))+', 'ab', 'ba', 'aab');
t('((a)|(b))*', 'ab', 'ba');
t('(z)((a+)?(b+)?(c))*', 'zaacbbbcac');
t('(a)|b', 'b');
t('(?:(?:(a)|b)c)+', 'acbc', 'bcac');
t('(?:(?:(a)|b)+c)+', 'acbc', 'abcbbc', 'bacabc');
t('(?:(a)|b){2}', 'ab', 'ba');
t('(?:(a)|b){1,3}', 'ab', 'aab', 'bba');
t('(?:(a)|b){2,3}', 'ab', 'aba', 'abb');
t('(?:a|()b)*', 'ab', 'ba');
t('(?:(?=.*(x))\\w)+', 'abx');
t('(?:(?=(\\w))\\w)+', 'abc');
t('(.)*', 'abc', '');
t('(?:(\\d)\\s?)+', '1 2 3');
t('(?:|a)+', 'aaa');
t('(?:|a)*', 'aaa');
t('(?:a?|b)+', 'b', 'ab');
t('(?:a|())*', 'aa', '');
t('(?:()|a)*', 'aa');
t('(()|a)+', 'aa', 'b');
t('(a*)*', 'b', 'aab');
t('(a*)+', 'b', 'aab');
t('(a?)?', '', 'a');
t('(a?)??b', 'b');
t('(?:a*)*b', 'aab');
t('(?:)*', 'a');
t('()*', 'a');
t('()+', 'a');
t('(){2}', 'a');
t('(?:(a)?)*', 'aa', 'b');
t('(?:(a)?b)*', 'abb', 'bab');
t('(?:(a)|b|())*', 'ab');
t('(?:(a)|(b)|c)+', 'abc', 'bac');
t('(?:(?:(a)|b)|c)+', 'ac', 'abc');
t('((?:(a)|b)+)+', 'abb');
t('(?:(a)b?)+', 'aba', 'ab');
t('(?:(\\w)(\\d)?)+', 'a1b', 'a1b2c');
t('(?:x(y)?)+', 'xyx', 'xxy');
t('(?:(?:x(y)?)+z)+', 'xyzxz');
t('(?:(a)|b)*?c', 'abc', 'bac');
t('(?:(a)|b)+?c', 'abc', 'bac');
t('(?:(a)|b){1,2}?c', 'abc', 'bac');
t('(?:(a)|b)(?:(c)|d)+', 'acd', 'bdc');
t('(?:(?:(a)|b)(?:(c)|d))+', 'acbd', 'bdac');
t('(?:(a)|(?=(b))\\w)+', 'ab', 'ba');
t('(?:(?<=(a))b|c)+', 'abc', 'cab');
t('(?:(a)\\1|b)+', 'aab', 'baa', 'aabaa');
t('(?:b|(a)\\1)+', 'aab', 'baab');
t('(?:(a)|b\\1c)+', 'abc', 'abac');
t('(?:(x?)(?:\\1|y))+', 'xxy', 'yx');
t('(a*?)*', 'aa');
t('(a*?)+', 'aa');
t('(?:a|(b*))*', 'abba');
t('(?:(?:)|a)+', 'aa');
t('(?:(a)(?!b)|.)+', 'abac');

// ---------------------------------------------------------------------------------------------
begin('nested repetitions and abandoned iterations', 'ims');
t('((()b){0,}){0,}', 'b');
t('((b)*)*', 'b', 'bb');
t('(b(b){0,})+', 'bb');
t('(((|())a)+)+', 'a');
t('((a*)(b)?)*', 'aab', 'aba');
t('(?:(?=.*(z))a|.)+', 'aaz');
t('(?:(?=(\\w))\\w|(.))+', 'a b');
t('((?<n>((b)?)+\\3{2})*)', 'b');
t('((>(()()()))|(?<n10>(a)*\\8)){3}\\k<n10>', 'A');
t('(?:(a)|b)+(?:(c)|d)+', 'abcd', 'badc');
t('((a)|b)*?c', 'abc');
// An abandoned attempt inside the last iteration that captures exactly the span the group
// held from an earlier iteration (an empty span where the iterations meet): JavaScript has the
// group unset.
t('(?:(x?)|b){2}c', 'bc');
t('(b?((\\B))|.){2}é', 'bbÉ');

// ---------------------------------------------------------------------------------------------
begin('look-behind', 'ims');
t('(?<=a)b', 'ab', 'cb');
t('(?<!a)b', 'ab', 'cb');
t('(?<=(a)(b))c', 'abc');
t('(?<=(a|b){2})c', 'abc', 'bac');
t('(?<=(a|bc){2})d', 'abcd', 'bcad');
t('(?<=(\\d{1,3})(\\d{1,3}))$', '1053', '12');
t('(?<=(\\d{1,3})(\\d{1,3})?)$', '1053', '12');
t('(?<=(\\d{1,3}?)(\\d{1,3}))$', '1053');
t('(?<=\\$)\\d+', 'cost $25');
t('(?<=Rs\\.?\\s?)\\d+', 'Rs. 100', 'Rs100', 'rs 5');
t('(?<=^|\\s)word', 'word', 'a word', 'aword');
t('(?<=(?<=a)b)c', 'abc', 'bbc');
t('(?<=(?=ab)a)b', 'ab');
t('(?<=(?!x).)y', 'ay', 'xy');
t('(?<!(a))b\\1', 'bc', 'ab');
t('(?<=(a))\\1', 'aa');
t('(?<=(x)|(y))z', 'xz', 'yz');
t('(?<=(ab|a)(c|bc))d', 'abcd');
t('(?<=(a)?)b', 'ab', 'b');
t('(?<=(a)??)b', 'ab');
t('(?<=(?:(a)|b){1,2})c', 'abc', 'bac', 'c');
t('(?<=\\d{3})x', '123x', '12x');
t('(?<=\\d{1,3})x', '12x', 'x');
t('(?<!\\d{1,3})x', '12x', 'x');
t('(?<=[a-z]+)', 'abc');
t('(?<=a+)b', 'aab');
t('(?<=(\\d+)(\\d+))$', '1053');
t('(?<=^.*)x', 'abx');
t('(?<=\\1(a))b', 'aab');
t('(a)(?<=\\1)', 'a');

t('(?<=[a-z]+\\s*)\\d', 'ab  1', '1');
t('(?<=ETB\\s*)(?<amount>\\d[\\d,]*(?:\\.\\d+)?)', 'ETB  1,234.50', 'ETB1', 'USD 5');
t('(?<=(a+)(a+))b', 'aaab', 'ab');
t('(?<=(a+?)(a+))b', 'aaab');
t('(?<=(?:(a)|(b))*)c', 'abbac', 'c');
t('(?<=(?:(\\d)\\s?)+)x', '1 2 3x');
t('(?<=(?<=(\\w+))\\s+)(\\d+)', 'ref 42');
t('(?<=a(?<=(b+)a))c', 'bbac', 'ac');
t('(?<!(\\d+))x', 'x', '12x');
t('(?<!a+|b+)c', 'c', 'ac', 'bbc');
t('(?<=(?=(\\w+))\\w)', 'abc');

// ---------------------------------------------------------------------------------------------
begin('back-references and look-behind, both directions', 'ims');
t('(?<=\\k<reference>(?<reference>\\w))\\s?(?<amount>\\S+)', 'Ref: xx 250.00 ETB', 'xy 1');
t('(?<=(\\w)\\1)x', 'aax', 'abx');
t('(?<=\\1(\\w))x', 'aax', 'abx');
t('(?<=(\\w+)-\\1)!', 'ab-ab!', 'ab-cd!', 'b-ab!');
t('(?<=\\1-(\\w+))!', 'ab-ab!', 'ab-b!');
t('(\\w)(?<=\\1\\1)', 'aa', 'ab');
t('(?<=(a)|\\1b)c', 'abc', 'bc');
t('(?<=\\2(a)(\\w))', 'xax', 'bab');
t('(?<=(?:\\1(a))+)b', 'aab', 'aaaab');
t('(\\d+)(?<=\\b\\1)\\.(\\d+)(?<=\\1\\.\\2)', '12.34');
t('(?<=(\\w)(?:\\1|x))y', 'aay', 'axy', 'aby');
t('(a)(?<=(?=\\1)(.))', 'a');

// ---------------------------------------------------------------------------------------------
begin('quantified groups with captures', 'ims');
t('(?:(\\d+),?)+', '1,22,333');
t('(?:(\\d)|(\\w))*x', '1a2bx', 'ab1x');
t('(?:(a)|(b)){0,3}c', 'abac', 'bbbc', 'c');
t('(?:(a)?(b)?)+c', 'abac', 'bac');
t('(?:(a)?(b)?){2}c', 'abc', 'bc', 'c');
t('((a)|(b))+?c', 'abc');
t('(?:(a)|b)+?(?:(c)|d)+?e', 'abcde', 'bade');
t('(?:(?<x>a)|(?<y>b))+', 'ab', 'ba');
t('(?:(a*)b)+', 'aabab', 'bb');
t('(?:(\\w)\\1)+', 'aabbc', 'abab');
t('(?:(x)|y){2,}?z', 'xyxz', 'yyz');
t('(?:((a)b)|c)+', 'abcab', 'cab');

// ---------------------------------------------------------------------------------------------
begin('named groups', 'ims');
t('(?<year>\\d{4})-(?<month>\\d{2})', '2024-05');
t('(?<a>x)|(?<b>y)', 'y');
t('(?<first>a)(b)(?<third>c)', 'abc');
t('(?<$>.)', 'z');
t('(?<ሰ>.)', 'z');
t('(?<name1>.)(?<name_2>.)', 'ab');

// ---------------------------------------------------------------------------------------------
begin('start offsets', '');
from('a', '', 'aaa', 1);
from('^a', '', 'aaa', 1);
from('^a', 'm', 'a\na', 1);
from('\\ba', '', 'ba a', 1);
from('(?<=b)a', '', 'ba', 1);
from('x*', '', 'abc', 3);
from('$', '', 'abc', 3);

// ---------------------------------------------------------------------------------------------
begin('lone surrogates', 'ims');
t('.', '\uD800');
t('\\uD800', '\uD800x');
t('[\\uD800-\\uDFFF]+', 'a\uDC00\uD800b');
t('x\\uDC00', 'x\uDC00');
t('(.)(.)', '😀');
t('\\S+', 'a\uD800b');

// ---------------------------------------------------------------------------------------------
begin('bank messages', 'ims');
const amount = '(?<amount>[\\d,]+(?:\\.\\d+)?)';
const debitCbe = 'Dear (?<name>[^,]+), your Account (?<account>\\d\\*+\\d+) ' +
    'has been debited with ETB ' + amount +
    '\\.\\s*(?:Service charge of ETB (?<fee>[\\d,]+(?:\\.\\d+)?))?.*?' +
    'Current Balance is ETB (?<balance>[\\d,]+(?:\\.\\d+)?)';
t(debitCbe,
  'Dear Abebe, your Account 1*****2345 has been debited with ETB 1,250.00. ' +
  'Service charge of ETB 2.50 has been applied. Your Current Balance is ETB 10,001.75. ' +
  'Thank you for Banking with CBE!',
  'Dear Abebe, your Account 1*****2345 has been debited with ETB 300.\r\n' +
  'Your Current Balance is ETB 88.10.',
  'dear abebe, your account 1*****2345 has been DEBITED with etb 5. current balance is etb 1');
const credit = 'Acct\\s+(?<account>[*\\dX]+)\\s+credited\\s+(?:with\\s+)?' +
    '(?:ETB|Birr|ብር)\\s*' + amount +
    '(?:.*?Ref(?:erence)?(?:\\s*No\\.?)?\\s*:?\\s*(?<reference>[A-Z0-9]+))?';
t(credit,
  'Acct XXXX1234 credited with ETB 5,000.00 on 12/03/2024. Ref No: FT24072ABC12',
  'Acct **1234\r\ncredited ብር 75.5\r\nReference: TX9',
  'acct 99 credited birr 12',
  'Acct 99 debited ETB 12');
t('(?:ብር|Birr)\\s*' + amount, 'ገቢ ተደርጓል ብር 1,500.00 ወደ ሂሳብዎ', 'ብር\u00a0250');
t('^(?<desc>.+?)\\s+(?<amount>-?[\\d,]+\\.\\d{2})\\s*$',
  'Café Ñandú 12.50\r\nOtro 3.00', 'Débit carte 1 234,56\n', 'Paiement reçu 15.00 ');
t('montant\\s*:\\s*' + amount + '\\s*€', 'Montant : 45,90 €', 'MONTANT: 1.200,00 €');
t('Solde\\s+disponible\\s*:?\\s*(?<balance>[\\d\\s.,]+)\\s*(?:EUR|€)',
  'Solde disponible: 1 234,56 EUR');
t('(?<amount>[\\d,]+(?:\\.\\d+)?)\\s*(?:USD|\\$)\\s*(?<emoji>😀|🎉)?',
  'Received 20.00 USD 🎉', 'Got 5 $');
t('^Txn (?<ref>\\w+)$\\r?\\n^Amt (?<amount>[\\d.]+)$',
  'Txn AB12\r\nAmt 9.99\r\nEnd', 'Txn AB12\nAmt 9.99');
t('(?:debited|withdrawn)[^\\d]{0,40}(?<amount>[\\d,]+(?:\\.\\d{1,2})?)',
  'Your a/c was DEBITED for INR 2,345.67 on 01-Jan', 'withdrawn:\u00a0\u00a0Rs.99');
t('balance(?: is|:)?\\s+(?:ETB\\s+)?(?<balance>[\\d,]+(?:\\.\\d+)?)',
  'Your balance is ETB 1,000.00', 'BALANCE: 55');
t('(?<=Ref\\s?:\\s?)(?<reference>[A-Z0-9]{6,})',
  'paid. Ref: FT12345678', 'Ref:ABC123 ok', 'Ref: short');
t('(?<!\\d)(?<account>\\d{4})(?!\\d)', 'card 12345678 and 9876.', 'acct 1234');
t('\\b(?<currency>ETB|USD|EUR)\\b\\s?(?<amount>[\\d,]+(?:\\.\\d+)?)', 'Paid usd1,000 and EUR 5');
t('(?<amount>\\d+(?:[.,]\\d+)*)\\s*(?:ብር|birr)', '፩ 1.234,5 ብር');
t('sent\\s+(?<amount>[\\d,.]+)\\s+to\\s+(?<to>.+?)\\s+on\\s+(?<date>\\d{2}/\\d{2}/\\d{4})',
  'You have sent 1,000.00 to Almaz Kebede 😀 on 05/06/2024 at 10:00',
  'SENT 5 TO\nMulti\nLine\nNAME ON 01/01/2024');
t('^(?:(?!balance).)*$', 'amount 5\nbalance 6\nother', 'nothing');

// ---------------------------------------------------------------------------------------------
function encode(text) {
    for (let index = 0; index < text.length; ++index) {
        const unit = text.charCodeAt(index);
        if (unit >= 0xd800 && unit <= 0xdfff) {
            const pair = unit <= 0xdbff && index + 1 < text.length
                && text.charCodeAt(index + 1) >= 0xdc00 && text.charCodeAt(index + 1) <= 0xdfff;
            if (!pair) {
                return {units: Array.from({length: text.length}, (_, i) => text.charCodeAt(i))};
            }
            ++index;
        }
    }
    return text;
}

function expectedFor(entry) {
    let regex;
    try {
        regex = new RegExp(entry.pattern, entry.flags + 'dg');
    } catch (error) {
        return {error: String(error.message)};
    }
    regex.lastIndex = entry.from;
    const result = regex.exec(entry.input);
    if (result === null) {
        return {match: null};
    }
    const groups = result.indices.groups
        ? Object.fromEntries(Object.entries(result.indices.groups)
            .map(([name, span]) => [name, span === undefined ? null : span]))
        : {};
    return {
        match: {
            index: result.index,
            groups: Array.from(result.indices, (span) => (span === undefined ? null : span)),
            named: groups,
        },
    };
}

const output = cases.map((entry) => ({
    section: entry.section,
    pattern: encode(entry.pattern),
    flags: entry.flags,
    input: encode(entry.input),
    from: entry.from,
    expected: expectedFor(entry),
}));

const target = path.join(__dirname, 'cases.json');
fs.writeFileSync(target, JSON.stringify({node: process.version, cases: output}, null, 1) + '\n');
console.log(`wrote ${output.length} cases to ${target}`);
