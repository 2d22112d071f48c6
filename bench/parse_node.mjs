// The parse stage written plainly in JavaScript, as the yardstick of `make bench`: the same two
// configuration documents, each rule compiled by the engine's own RegExp with the flags "ims",
// and the same messages (written by `korvis_measure messages`). Per message it does what the
// parser does: the bank by its sender, that bank's rules in document order until one matches
// and yields a transaction, the named groups read into one (a credit's payer from its wording
// where no group names one). The list ends sorted newest first.
//
//   node parse_node.mjs BANKS_JSON PATTERNS_JSON MESSAGES RUNS
//
// Prints "messages N", "matched M", and "ms T" and "cpuMs C", the best wall-clock and processor
// times of RUNS runs, timed from the two documents' texts to the sorted list.
import { readFileSync } from 'node:fs';
import { performance } from 'node:perf_hooks';

const [banksPath, patternsPath, messagesPath, runsText] = process.argv.slice(2);
const banksText = readFileSync(banksPath, 'utf8');
const patternsText = readFileSync(patternsPath, 'utf8');
const messages = readFileSync(messagesPath, 'utf8').split('\n').filter(Boolean)
    .map((line) => JSON.parse(line)); // [sender, text, rowId, receivedMs]

const token = (text) => String(text).toLowerCase().replace(/[^a-z0-9]/g, '');
const inlineSpace = '[\\t \\u00a0\\u1680\\u2000-\\u200a\\u202f\\u205f\\u3000]';
const inlineSpaces = new RegExp(`^${inlineSpace}+|${inlineSpace}+$`, 'g');
const trimSpaces = (text) => text.replace(inlineSpaces, '');
const standardTrim = (text) => text.replace(/^[\s\u0085]+|[\s\u0085]+$/g, '');

function number(text) {
    if (text === undefined) return undefined;
    let cleaned = trimSpaces(text.replaceAll(',', ''));
    if (cleaned && !/[0-9.]$/.test(cleaned)) cleaned = cleaned.slice(0, -1);
    return cleaned.replace(/\.+$/, '');
}

function toDouble(text) {
    if (text === undefined) return undefined;
    const trimmed = standardTrim(text);
    if (!/^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/.test(trimmed)) return undefined;
    const value = Number(trimmed);
    return Number.isFinite(value) ? value : undefined;
}

function flow(text) {
    if (text === undefined) return undefined;
    const lowered = text.toLowerCase();
    if (lowered.includes('debit')) return 'DEBIT';
    if (lowered.includes('credit')) return 'CREDIT';
    return undefined;
}

const firstOf = (groups, names) => names.find((name) => name in groups);

// A credit's payer named by its wording, where no rule's group names one.
const loosePatterns = [
    /from\s+(.+?)\s+(?:to|on|at|ref|reference|transaction|balance)/i,
    /by\s+(.+?)\s+(?:on|through|ref|reference|transaction|balance)/i,
    /with\s+agent\s+(.+?)\s+(?:on|at|ref|reference|transaction|balance)/i,
];
const excludedPayerPhrases = ['your account', 'your telebirr', 'your mpesa'];

function loosePayer(text) {
    for (const expression of loosePatterns) {
        const match = expression.exec(text);
        if (!match) continue;
        const payer = trimSpaces(match[1]);
        if (!payer) continue;
        const lowered = payer.toLowerCase();
        if (!excludedPayerPhrases.some((phrase) => lowered.includes(phrase))) return payer;
    }
    return undefined;
}

function extract(rule, bank, groups, text, receivedMs) {
    const amount = 'amount' in groups ? toDouble(number(groups.amount)) : undefined;
    if (amount === undefined) return undefined;
    const balance = 'balance' in groups ? number(groups.balance) : undefined;
    if ('balance' in groups && balance === undefined) return undefined;
    let account = groups.account;
    if (account !== undefined && bank.uniformMasking && bank.maskPattern !== undefined
        && account.length >= bank.maskPattern + 1) {
        account = account.slice(-(bank.maskPattern + 1));
    }
    let reference = groups.reference;
    const type = flow(groups.type) ?? rule.type;
    const serviceName = firstOf(groups, ['serviceCharge', 'ServiceCharge', 'servicecharge',
        'service_charge']);
    const vatName = firstOf(groups, ['vat', 'VAT']);
    let creditor = groups.creditor;
    if (type.toUpperCase().includes('CREDIT') && creditor === undefined) {
        const payer = ['sender', 'source', 'agent', 'payer', 'from']
            .map((name) => groups[name]).find((value) => value && trimSpaces(value))
            ?? loosePayer(text);
        if (payer) creditor = trimSpaces(payer);
    }
    if (rule.refRequired === false && reference === undefined) {
        reference = `${rule.bankId}_${new Date(receivedMs).toISOString()}`;
    }
    if (rule.refRequired === true && reference === undefined) return undefined;
    if (rule.hasAccount === true && 'account' in groups && account === undefined) return undefined;
    return {
        amount, reference, account, balance, creditor, type, bankId: rule.bankId,
        receiver: groups.receiver,
        serviceCharge: serviceName ? toDouble(number(groups[serviceName])) : undefined,
        vat: vatName ? toDouble(number(groups[vatName])) : undefined,
        description: rule.description, timestamp: receivedMs,
    };
}

function parseStage() {
    const banks = JSON.parse(banksText);
    const rules = JSON.parse(patternsText);
    const codes = [];
    for (const bank of banks) {
        bank.rules = [];
        for (const code of bank.codes ?? []) {
            if (token(code)) codes.push({ token: token(code), bank });
        }
    }
    for (const rule of rules) {
        const bank = banks.find((candidate) => candidate.id === rule.bankId);
        try {
            if (bank) bank.rules.push({ ...rule, expression: new RegExp(rule.regex, 'ims') });
        } catch {
            // A rule that does not compile is left out, as the parser leaves out broken rules.
        }
    }
    const parsed = messages.map(([sender, text, rowId, receivedMs], index) => {
        const senderToken = token(sender);
        const bank = senderToken ? codes.find((code) => senderToken.includes(code.token))?.bank
            : undefined;
        let status = 'unknownBank';
        let transaction;
        if (bank) {
            status = 'unmatched';
            const trimmed = standardTrim(text);
            for (const rule of bank.rules) {
                const match = rule.expression.exec(trimmed);
                if (!match) continue;
                transaction = extract(rule, bank, match.groups ?? {}, trimmed, receivedMs);
                if (transaction) {
                    status = 'matched';
                    break;
                }
            }
        }
        return { id: String(rowId), sender, body: text, receivedMs, index, status, transaction };
    });
    parsed.sort((left, right) => right.receivedMs - left.receivedMs || left.index - right.index);
    return parsed;
}

let bestMs = Infinity;
let bestCpuMs = Infinity;
let matched = 0;
for (let run = 0; run < Number(runsText); ++run) {
    const cpuStart = process.cpuUsage();
    const start = performance.now();
    const parsed = parseStage();
    bestMs = Math.min(bestMs, performance.now() - start);
    const cpu = process.cpuUsage(cpuStart);
    bestCpuMs = Math.min(bestCpuMs, (cpu.user + cpu.system) / 1000);
    matched = parsed.filter((message) => message.status === 'matched').length;
}
console.log(`messages ${messages.length}\nmatched ${matched}\nms ${bestMs.toFixed(3)}`
    + `\ncpuMs ${bestCpuMs.toFixed(3)}`);
