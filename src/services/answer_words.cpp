#include "answer_words.h"

#include "core/failure.h"
#include "report_cancelled.h"

#include <QSet>
#include <QStringBuilder>

#include <libstemmer.h>

#include <algorithm>
#include <numeric>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kProgressEvery = 1000;

// Snowball's Spanish stop word list, from the Snowball project (https://snowballstem.org), under this licence:
//
// Copyright (c) 2001, Dr Martin Porter
// Copyright (c) 2004,2005, Richard Boulton
// Copyright (c) 2013, Yoshiki Shibukawa
// Copyright (c) 2006,2007,2009,2010,2011,2014-2019, Olly Betts
// All rights reserved.
//
// Redistribution and use in source and binary forms, with or without modification, are permitted provided that
// the following conditions are met:
//   1. Redistributions of source code must retain the above copyright notice, this list of conditions and the
//      following disclaimer.
//   2. Redistributions in binary form must reproduce the above copyright notice, this list of conditions and the
//      following disclaimer in the documentation and/or other materials provided with the distribution.
//   3. Neither the name of the Snowball project nor the names of its contributors may be used to endorse or
//      promote products derived from this software without specific prior written permission.
//
// THIS SOFTWARE IS PROVIDED BY THE COPYRIGHT HOLDERS AND CONTRIBUTORS "AS IS" AND ANY EXPRESS OR IMPLIED
// WARRANTIES, INCLUDING, BUT NOT LIMITED TO, THE IMPLIED WARRANTIES OF MERCHANTABILITY AND FITNESS FOR A
// PARTICULAR PURPOSE ARE DISCLAIMED. IN NO EVENT SHALL THE COPYRIGHT OWNER OR CONTRIBUTORS BE LIABLE FOR ANY
// DIRECT, INDIRECT, INCIDENTAL, SPECIAL, EXEMPLARY, OR CONSEQUENTIAL DAMAGES (INCLUDING, BUT NOT LIMITED TO,
// PROCUREMENT OF SUBSTITUTE GOODS OR SERVICES; LOSS OF USE, DATA, OR PROFITS; OR BUSINESS INTERRUPTION) HOWEVER
// CAUSED AND ON ANY THEORY OF LIABILITY, WHETHER IN CONTRACT, STRICT LIABILITY, OR TORT (INCLUDING NEGLIGENCE OR
// OTHERWISE) ARISING IN ANY WAY OUT OF THE USE OF THIS SOFTWARE, EVEN IF ADVISED OF THE POSSIBILITY OF SUCH
// DAMAGE.
constexpr const char16_t *kSnowballStopWords =
    u"de la que el en y a los del se las por un para con no una su al lo como más pero sus le ya o este sí porque "
    u"esta entre cuando muy sin sobre también me hasta hay donde quien desde todo nos durante todos uno les ni "
    u"contra otros ese eso ante ellos e esto mí antes algunos qué unos yo otro otras otra él tanto esa estos mucho "
    u"quienes nada muchos cual poco ella estar estas algunas algo nosotros mi mis tú te ti tu tus ellas nosotras "
    u"vosostros vosostras os mío mía míos mías tuyo tuya tuyos tuyas suyo suya suyos suyas nuestro nuestra nuestros "
    u"nuestras vuestro vuestra vuestros vuestras esos esas estoy estás está estamos estáis están esté estés estemos "
    u"estéis estén estaré estarás estará estaremos estaréis estarán estaría estarías estaríamos estaríais estarían "
    u"estaba estabas estábamos estabais estaban estuve estuviste estuvo estuvimos estuvisteis estuvieron estuviera "
    u"estuvieras estuviéramos estuvierais estuvieran estuviese estuvieses estuviésemos estuvieseis estuviesen "
    u"estando estado estada estados estadas estad he has ha hemos habéis han haya hayas hayamos hayáis hayan habré "
    u"habrás habrá habremos habréis habrán habría habrías habríamos habríais habrían había habías habíamos habíais "
    u"habían hube hubiste hubo hubimos hubisteis hubieron hubiera hubieras hubiéramos hubierais hubieran hubiese "
    u"hubieses hubiésemos hubieseis hubiesen habiendo habido habida habidos habidas soy eres es somos sois son sea "
    u"seas seamos seáis sean seré serás será seremos seréis serán sería serías seríamos seríais serían era eras "
    u"éramos erais eran fui fuiste fue fuimos fuisteis fueron fuera fueras fuéramos fuerais fueran fuese fueses "
    u"fuésemos fueseis fuesen sintiendo sentido sentida sentidos sentidas siente sentid tengo tienes tiene tenemos "
    u"tenéis tienen tenga tengas tengamos tengáis tengan tendré tendrás tendrá tendremos tendréis tendrán tendría "
    u"tendrías tendríamos tendríais tendrían tenía tenías teníamos teníais tenían tuve tuviste tuvo tuvimos "
    u"tuvisteis tuvieron tuviera tuvieras tuviéramos tuvierais tuvieran tuviese tuvieses tuviésemos tuvieseis "
    u"tuviesen teniendo tenido tenida tenidos tenidas tened";

// Ours, beside it: the infinitives whose every other form the list has, the right spelling of its "vosostros",
// and a few function words it lacks that fill open answers without saying what they are about.
constexpr const char16_t *kMoreStopWords =
    u"ser haber tener vosotros vosotras toda todas cada tan aunque sino pues así etc";

bool isApostrophe(char32_t c)
{
    return c == U'\'' || c == U'\u2019' || c == U'\u02BC';
}

bool isHyphen(char32_t c)
{
    return c == U'-' || c == U'\u2010' || c == U'\u2011';
}

// Lower case, without accents or diaeresis, "ñ" kept, one apostrophe: how words are compared.
QString fold(QStringView word)
{
    const bool ascii = std::all_of(word.begin(), word.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii) {
        return word.toString().toLower();
    }
    const QString decomposed = word.toString().toLower().normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (QChar c : decomposed) {
        if (c.isMark()) {
            if (c == u'\u0303' && !out.isEmpty() && out.back() == u'n') {
                out += c;
            }
            continue;
        }
        out += isApostrophe(c.unicode()) ? u'\'' : c;
    }
    return out.normalized(QString::NormalizationForm_C);
}

const QSet<QString> &stopWords()
{
    static const QSet<QString> words = [] {
        QSet<QString> set;
        for (const char16_t *list : {kSnowballStopWords, kMoreStopWords}) {
            for (const QStringView word : QStringView(list).split(u' ', Qt::SkipEmptyParts)) {
                set.insert(fold(word));
            }
        }
        return set;
    }();
    return words;
}

char32_t codePointAt(QStringView text, qsizetype i, qsizetype *length)
{
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        *length = 2;
        return QChar::surrogateToUcs4(c, text[i + 1]);
    }
    *length = 1;
    return c.unicode();
}

// Calls word(view) for each word of text and gap() where anything but spaces parts two words; words joined by
// a hyphen get no gap between them.
template <typename Word, typename Gap>
void forEachWord(QStringView text, Word &&word, Gap &&gap)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    qsizetype length = 0;
    while (i < n) {
        const char32_t c = codePointAt(text, i, &length);
        if (QChar::isSpace(c)) {
            i += length;
            continue;
        }
        if (!QChar::isLetterOrNumber(c)) {
            gap();
            i += length;
            continue;
        }
        const qsizetype start = i;
        bool lastIsLetter = QChar::isLetter(c);
        i += length;
        while (i < n) {
            const char32_t next = codePointAt(text, i, &length);
            if (QChar::isLetterOrNumber(next) || QChar::isMark(next)) {
                lastIsLetter = QChar::isLetter(next) || (QChar::isMark(next) && lastIsLetter);
                i += length;
                continue;
            }
            qsizetype afterLength = 0;
            if (isApostrophe(next) && lastIsLetter && i + 1 < n
                && QChar::isLetter(codePointAt(text, i + 1, &afterLength))) {
                i += length;
                continue;
            }
            break;
        }
        word(text.sliced(start, i - start));
        if (i < n) {
            const char32_t next = codePointAt(text, i, &length);
            qsizetype afterLength = 0;
            if (isHyphen(next) && i + 1 < n && QChar::isLetterOrNumber(codePointAt(text, i + 1, &afterLength))) {
                i += length;
            }
        }
    }
}

// What a word is, before it is stemmed: nothing to count (a stop word, a number, one letter), or the spelling
// that stands for it when no accent was typed.
struct WordReading
{
    bool counted = false;
    QString spelling; // lower case, composed, one apostrophe
    QString folded;
};

WordReading readWord(QStringView lowered)
{
    WordReading reading;
    reading.spelling = lowered.toString().normalized(QString::NormalizationForm_C);
    for (QChar &c : reading.spelling) {
        if (isApostrophe(c.unicode())) {
            c = u'\'';
        }
    }
    reading.folded = fold(reading.spelling);
    const bool hasLetter =
        std::any_of(reading.folded.begin(), reading.folded.end(), [](QChar c) { return c.isLetter(); });
    reading.counted = hasLetter && reading.folded.size() >= 2 && !stopWords().contains(reading.folded);
    return reading;
}

// The accented suffixes of nouns that Snowball's Spanish stemmer reads, and their spelling without the accent.
struct AccentedSuffix
{
    QStringView plain;
    QStringView accented;
};
constexpr AccentedSuffix kAccentedSuffixes[] = {
    {u"cion", u"ción"},
    {u"logia", u"logía"},
    {u"logias", u"logías"},
};

// The spelling the stemmer is given: as typed when it has an accent; else the accented spelling these answers
// use most, or the accent these suffixes always take.
QString spellingToStem(const WordReading &reading, const AnswerWords::Spellings &spellings)
{
    if (reading.spelling != reading.folded) {
        return reading.spelling;
    }
    if (const auto found = spellings.constFind(reading.folded); found != spellings.cend()) {
        return *found;
    }
    for (const AccentedSuffix &suffix : kAccentedSuffixes) {
        if (reading.folded.size() > suffix.plain.size() && reading.folded.endsWith(suffix.plain)) {
            return reading.folded.first(reading.folded.size() - suffix.plain.size()) % suffix.accented;
        }
    }
    return reading.folded;
}

// One per call or matcher: Snowball's stemmers keep their state in the instance.
class Stemmer final
{
public:
    Stemmer()
        : m_stemmer(sb_stemmer_new("spanish", "UTF_8"))
    {
        if (!m_stemmer) {
            throw Failure(u"No se pudo preparar el lematizador de palabras en español."_s);
        }
    }
    ~Stemmer() { sb_stemmer_delete(m_stemmer); }
    Stemmer(const Stemmer &) = delete;
    Stemmer &operator=(const Stemmer &) = delete;

    // The stem, folded like the words (the stemmer takes the acute accents off; not the diaeresis).
    QString key(const QString &spelling)
    {
        const QByteArray utf8 = spelling.toUtf8();
        const sb_symbol *stem =
            sb_stemmer_stem(m_stemmer, reinterpret_cast<const sb_symbol *>(utf8.constData()), int(utf8.size()));
        if (!stem) {
            throw Failure(u"No hubo memoria para leer las palabras de las respuestas."_s);
        }
        return fold(QString::fromUtf8(reinterpret_cast<const char *>(stem), sb_stemmer_length(m_stemmer)));
    }

private:
    sb_stemmer *m_stemmer;
};

constexpr int kGap = -1;

quint64 pairOf(int first, int second)
{
    return (quint64(quint32(first)) << 32) | quint32(second);
}

// Most respondents first, then by the label as compared (no accents), then as spelled; the first limit kept.
void sortAndKeep(QList<AnswerWords::Term> &terms, qsizetype limit)
{
    std::vector<QString> folded;
    folded.reserve(terms.size());
    for (const AnswerWords::Term &term : std::as_const(terms)) {
        folded.push_back(fold(term.label));
    }
    std::vector<qsizetype> order(terms.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        if (terms[a].respondents != terms[b].respondents) {
            return terms[a].respondents > terms[b].respondents;
        }
        if (const int byFolded = folded[a].compare(folded[b]); byFolded != 0) {
            return byFolded < 0;
        }
        return terms[a].label < terms[b].label;
    });
    QList<AnswerWords::Term> sorted;
    const qsizetype kept = std::clamp<qsizetype>(limit, 0, terms.size());
    sorted.reserve(kept);
    for (qsizetype i = 0; i < kept; ++i) {
        sorted.append(std::move(terms[order[i]]));
    }
    terms = std::move(sorted);
}

// The best of several spellings: the most seen, ties to the first in order.
template <typename Weight>
bool betterSpelling(Weight weight, const QString &spelling, Weight bestWeight, const QString &best)
{
    return weight > bestWeight || (weight == bestWeight && spelling < best);
}

} // namespace

namespace AnswerWords {

Counts count(const QList<AnswerCount> &answers, int limit, const Progress &progress)
{
    // Every word as typed (lower case) once, then each answer as a list of them, gaps marked.
    std::vector<QString> typed;
    QHash<QStringView, int> typedIds;
    std::vector<qint64> typedWeight;
    std::vector<int> tokens;
    std::vector<qsizetype> answerStart;
    answerStart.reserve(answers.size() + 1);
    qint64 done = 0;
    for (const AnswerCount &answer : answers) {
        answerStart.push_back(qsizetype(tokens.size()));
        const qint64 weight = std::max(answer.respondents, 0);
        const QString lowered = answer.text.toLower();
        forEachWord(
            lowered,
            [&](QStringView word) {
                auto found = typedIds.constFind(word);
                int id;
                if (found == typedIds.cend()) {
                    id = int(typed.size());
                    typed.push_back(word.toString());
                    typedIds.insert(QStringView(typed.back()), id);
                    typedWeight.push_back(0);
                } else {
                    id = *found;
                }
                typedWeight[id] += weight;
                tokens.push_back(id);
            },
            [&] { tokens.push_back(kGap); });
        tokens.push_back(kGap);
        if (++done % kProgressEvery == 0 && progress && !progress(done)) {
            throw ReportCancelled();
        }
    }
    answerStart.push_back(qsizetype(tokens.size()));

    // Each typed word read; the accented spelling most seen for each word typed with and without accents.
    std::vector<WordReading> readings;
    readings.reserve(typed.size());
    QHash<QString, qint64> spellingWeight;
    for (size_t id = 0; id < typed.size(); ++id) {
        readings.push_back(readWord(typed[id]));
        if (readings.back().counted) {
            spellingWeight[readings.back().spelling] += typedWeight[id];
        }
    }
    Counts counts;
    QHash<QString, qint64> bestAccentedWeight;
    for (auto it = spellingWeight.cbegin(); it != spellingWeight.cend(); ++it) {
        const QString folded = fold(it.key());
        if (folded == it.key()) {
            continue;
        }
        const auto best = counts.spellings.constFind(folded);
        if (best == counts.spellings.cend()
            || betterSpelling(it.value(), it.key(), bestAccentedWeight[folded], *best)) {
            counts.spellings.insert(folded, it.key());
            bestAccentedWeight.insert(folded, it.value());
        }
    }

    // Each spelling stemmed once: stemming is the cost.
    Stemmer stemmer;
    QHash<QString, int> spellingIds;
    std::vector<QString> spellingOf;
    std::vector<qint64> shownWeight;
    std::vector<int> keyOfSpelling;
    QHash<QString, int> keyIds;
    std::vector<QString> keys;
    std::vector<int> spellingOfTyped(typed.size(), kGap);
    for (size_t id = 0; id < typed.size(); ++id) {
        if (!readings[id].counted) {
            continue;
        }
        const QString spelling = spellingToStem(readings[id], counts.spellings);
        auto found = spellingIds.constFind(spelling);
        if (found == spellingIds.cend()) {
            const QString key = stemmer.key(spelling);
            auto keyFound = keyIds.constFind(key);
            if (keyFound == keyIds.cend()) {
                keyFound = keyIds.insert(key, int(keys.size()));
                keys.push_back(key);
            }
            found = spellingIds.insert(spelling, int(spellingOf.size()));
            spellingOf.push_back(spelling);
            shownWeight.push_back(0);
            keyOfSpelling.push_back(*keyFound);
        }
        spellingOfTyped[id] = *found;
        shownWeight[*found] += typedWeight[id];
    }

    // Each answer counts once for each word family and phrase it holds.
    struct Phrase
    {
        int first;
        int second;
        qint64 respondents = 0;
        qsizetype lastAnswer = -1;
    };
    std::vector<qint64> wordRespondents(keys.size(), 0);
    std::vector<qsizetype> wordLastAnswer(keys.size(), -1);
    std::vector<Phrase> phrases;
    QHash<quint64, int> phraseIds; // by the two keys
    QHash<quint64, qint64> phraseSpellingWeight; // by the two spellings
    for (qsizetype a = 0; a + 1 < qsizetype(answerStart.size()); ++a) {
        const qint64 weight = std::max(answers[a].respondents, 0);
        int previous = kGap;
        for (qsizetype t = answerStart[a]; t < answerStart[a + 1]; ++t) {
            const int spelling = tokens[t] == kGap ? kGap : spellingOfTyped[tokens[t]];
            if (spelling == kGap) {
                previous = kGap;
                continue;
            }
            const int key = keyOfSpelling[spelling];
            if (wordLastAnswer[key] != a) {
                wordLastAnswer[key] = a;
                wordRespondents[key] += weight;
            }
            if (previous != kGap && keyOfSpelling[previous] != key) {
                const int previousKey = keyOfSpelling[previous];
                auto found = phraseIds.constFind(pairOf(previousKey, key));
                if (found == phraseIds.cend()) {
                    found = phraseIds.insert(pairOf(previousKey, key), int(phrases.size()));
                    phrases.push_back(Phrase {previousKey, key});
                }
                Phrase &phrase = phrases[*found];
                if (phrase.lastAnswer != a) {
                    phrase.lastAnswer = a;
                    phrase.respondents += weight;
                }
                phraseSpellingWeight[pairOf(previous, spelling)] += weight;
            }
            previous = spelling;
        }
    }

    // Labels: the spelling most seen for each key, and the pair of spellings most seen for each phrase.
    std::vector<int> wordLabel(keys.size(), kGap);
    for (int s = 0; s < int(spellingOf.size()); ++s) {
        int &best = wordLabel[keyOfSpelling[s]];
        if (best == kGap || betterSpelling(shownWeight[s], spellingOf[s], shownWeight[best], spellingOf[best])) {
            best = s;
        }
    }
    std::vector<QString> phraseLabel(phrases.size());
    std::vector<qint64> phraseLabelWeight(phrases.size(), -1);
    for (auto it = phraseSpellingWeight.cbegin(); it != phraseSpellingWeight.cend(); ++it) {
        const int first = int(it.key() >> 32);
        const int second = int(it.key() & 0xffffffffu);
        const int id = phraseIds.value(pairOf(keyOfSpelling[first], keyOfSpelling[second]));
        const QString label = spellingOf[first] % u' ' % spellingOf[second];
        if (phraseLabelWeight[id] < 0 || betterSpelling(it.value(), label, phraseLabelWeight[id], phraseLabel[id])) {
            phraseLabel[id] = label;
            phraseLabelWeight[id] = it.value();
        }
    }

    QList<Term> words;
    for (size_t k = 0; k < keys.size(); ++k) {
        if (wordRespondents[k] > 0) {
            words.append(Term {spellingOf[wordLabel[k]], keys[k], int(wordRespondents[k]), false});
        }
    }
    QList<Term> twoWords;
    for (size_t p = 0; p < phrases.size(); ++p) {
        if (phrases[p].respondents > 0) {
            twoWords.append(Term {phraseLabel[p], keys[phrases[p].first] % u' ' % keys[phrases[p].second],
                                  int(phrases[p].respondents), true});
        }
    }
    sortAndKeep(words, limit);
    sortAndKeep(twoWords, limit);
    counts.terms = words + twoWords;
    sortAndKeep(counts.terms, counts.terms.size());
    return counts;
}

struct Matcher::Private
{
    Spellings spellings;
    QString first;
    QString second; // empty for a word
    Stemmer stemmer;
    QHash<QString, QString> keyOfTyped; // empty: not counted
};

Matcher::Matcher(const QString &key, const Spellings &spellings)
    : d(std::make_unique<Private>())
{
    d->spellings = spellings;
    const QList<QStringView> parts = QStringView(key).split(u' ');
    if (parts.size() == 1 && !parts[0].isEmpty()) {
        d->first = parts[0].toString();
    } else if (parts.size() == 2 && !parts[0].isEmpty() && !parts[1].isEmpty() && parts[0] != parts[1]) {
        d->first = parts[0].toString();
        d->second = parts[1].toString();
    }
}

Matcher::~Matcher() = default;
Matcher::Matcher(Matcher &&) noexcept = default;
Matcher &Matcher::operator=(Matcher &&) noexcept = default;

bool Matcher::matches(const QString &answer)
{
    if (d->first.isEmpty()) {
        return false;
    }
    const QString lowered = answer.toLower();
    bool found = false;
    QString previous;
    forEachWord(
        lowered,
        [&](QStringView word) {
            if (found) {
                return;
            }
            const QString typed = word.toString();
            auto known = d->keyOfTyped.constFind(typed);
            if (known == d->keyOfTyped.cend()) {
                const WordReading reading = readWord(typed);
                known = d->keyOfTyped.insert(
                    typed, reading.counted ? d->stemmer.key(spellingToStem(reading, d->spellings)) : QString());
            }
            const QString &key = *known;
            if (d->second.isEmpty()) {
                found = key == d->first;
            } else {
                found = previous == d->first && key == d->second;
            }
            previous = key;
        },
        [&] { previous.clear(); });
    return found;
}

} // namespace AnswerWords
