/*
 * Checks how survey answers are counted into words and two-word phrases. Tests feed answers with
 * their numbers of respondents to AnswerWords::count and compare the terms, in order, with lists
 * worked out by hand. Most then hand the result to checkMatcherAgrees, which searches the same
 * answers for each term and must reach the same number, so that counting and matching cannot drift
 * apart. No state is shared between the tests.
 */
#include "services/answer_words.h"
#include "services/report_cancelled.h"

#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;
using AnswerWords::AnswerCount;
using AnswerWords::Term;

namespace {

// "Aspectos valiosos" of a small course: accents typed and not, plurals, punctuation that parts phrases,
// repeated answers weighted by their respondents, and answers with nothing to count.
QList<AnswerCount> courseAnswers()
{
    return {
        {u"Las clases prácticas."_s, 3},
        {u"Clases practicas muy buenas"_s, 2},
        {u"La práctica en el laboratorio"_s, 1},
        {u"El profesor explica bien; las clases, amenas."_s, 4},
        {u"Buenos profesores y buena práctica"_s, 1},
        {u"Me gustó la evaluación"_s, 2},
        {u"evaluacion continua, evaluaciones justas"_s, 1},
        {QString(), 5},
        {u"1, 2, 3... ¡!"_s, 1},
    };
}

// Builds an expected single-word term: the label is the spelling shown, the key the stem its
// family shares.
Term word(const QString &label, const QString &key, int respondents)
{
    return Term {label, key, respondents, false};
}

// Builds an expected phrase, whose key is the two stems in order with one space between them.
Term phrase(const QString &label, const QString &key, int respondents)
{
    return Term {label, key, respondents, true};
}

// Keeps the order of the terms, so comparing labels checks the sorting as well.
QStringList labels(const QList<Term> &terms)
{
    QStringList out;
    for (const Term &t : terms) {
        out << t.label;
    }
    return out;
}

// Drops the phrases, for tests that count word families alone.
QList<Term> words(const QList<Term> &terms)
{
    QList<Term> out;
    for (const Term &t : terms) {
        if (!t.phrase) {
            out << t;
        }
    }
    return out;
}

// For every term, the respondents of the answers the matcher accepts.
void checkMatcherAgrees(const QList<AnswerCount> &answers, const AnswerWords::Counts &counts)
{
    for (const Term &term : counts.terms) {
        // Given the same spellings as the count, so an unaccented word is read alike on both
        // sides.
        AnswerWords::Matcher matcher(term.key, counts.spellings);
        int respondents = 0;
        for (const AnswerCount &answer : answers) {
            if (matcher.matches(answer.text)) {
                // A negative number of respondents counts as none, as the count itself is expected
                // to treat it.
                respondents += std::max(answer.respondents, 0);
            }
        }
        // A failed check returns from this helper alone and the calling test would run on, though
        // marked as failed. Callers therefore make this their last step.
        QVERIFY2(respondents == term.respondents,
                 qPrintable(u"%1 [%2]: matcher %3, count %4"_s.arg(term.label, term.key).arg(respondents)
                                .arg(term.respondents)));
    }
}

} // namespace

class TestAnswerWords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Worked out by hand: each answer counts its respondents once per family or phrase; stop words, numbers and
    // punctuation count nothing; a comma or a stop word between two words is no phrase.
    void countsTheFixtureByHand()
    {
        // A limit of 50 is far above the number of terms here, so none is cut off.
        const AnswerWords::Counts counts = AnswerWords::count(courseAnswers(), 50);
        // Sorted by respondents, highest first, then by label. The sums name the answers: "clases"
        // occurs in those of 3, 2 and 4 respondents, which makes 9. The label "buenas" is the
        // spelling with 2 respondents, against 1 each for "buenos" and "buena". "Muy" keeps
        // "practicas" and "buenas" from forming a phrase, and the comma does the same for "clases,
        // amenas".
        const QList<Term> expected {
            word(u"clases"_s, u"clas"_s, 3 + 2 + 4),
            word(u"prácticas"_s, u"practic"_s, 3 + 2 + 1 + 1),
            phrase(u"clases prácticas"_s, u"clas practic"_s, 3 + 2),
            word(u"profesor"_s, u"profesor"_s, 4 + 1),
            word(u"amenas"_s, u"amen"_s, 4),
            word(u"bien"_s, u"bien"_s, 4),
            word(u"explica"_s, u"explic"_s, 4),
            phrase(u"explica bien"_s, u"explic bien"_s, 4),
            phrase(u"profesor explica"_s, u"profesor explic"_s, 4),
            word(u"buenas"_s, u"buen"_s, 2 + 1),
            word(u"evaluación"_s, u"evalu"_s, 2 + 1),
            word(u"gustó"_s, u"gust"_s, 2),
            phrase(u"buena práctica"_s, u"buen practic"_s, 1),
            phrase(u"buenos profesores"_s, u"buen profesor"_s, 1),
            word(u"continua"_s, u"continu"_s, 1),
            phrase(u"evaluación continua"_s, u"evalu continu"_s, 1),
            phrase(u"evaluaciones justas"_s, u"evalu just"_s, 1),
            word(u"justas"_s, u"just"_s, 1),
            word(u"laboratorio"_s, u"laboratori"_s, 1),
        };
        QCOMPARE(counts.terms, expected);
        // The words typed without accents were read as the accented spelling of the same answers.
        QCOMPARE(counts.spellings.value(u"practicas"_s), u"prácticas"_s);
        // Here the accented word comes from another answer, that of the 2 respondents who wrote
        // "evaluación".
        QCOMPARE(counts.spellings.value(u"evaluacion"_s), u"evaluación"_s);
        checkMatcherAgrees(courseAnswers(), counts);
    }

    // The limit holds for words and for phrases apart; ties go by the label.
    void keepsTheLimitOfEachKind()
    {
        // Two of each kind, so four terms in all, merged into one order: 9, 7, 5 and 4
        // respondents.
        const AnswerWords::Counts counts = AnswerWords::count(courseAnswers(), 2);
        // "explica bien" and "profesor explica" both have 4 respondents; the label that sorts
        // first takes the last place for phrases.
        QCOMPARE(labels(counts.terms),
                 (QStringList {u"clases"_s, u"prácticas"_s, u"clases prácticas"_s, u"explica bien"_s}));
        QVERIFY(AnswerWords::count(courseAnswers(), 0).terms.isEmpty());
    }

    void weightsEachAnswerOnce()
    {
        // The first answer repeats its words and its phrase yet adds 4 to each once. The answers
        // with 0 and -2 respondents add nothing, so "clases" gets 4 + 3 = 7 and the phrase stays
        // at 4.
        const QList<AnswerCount> answers {
            {u"Clases y más clases; clases prácticas, clases prácticas"_s, 4},
            {u"clases"_s, 3},
            {u"clases prácticas"_s, 0},
            {u"clases prácticas"_s, -2},
        };
        const AnswerWords::Counts counts = AnswerWords::count(answers, 10);
        QCOMPARE(counts.terms,
                 (QList<Term> {word(u"clases"_s, u"clas"_s, 7), phrase(u"clases prácticas"_s, u"clas practic"_s, 4),
                               word(u"prácticas"_s, u"practic"_s, 4)}));
        checkMatcherAgrees(answers, counts);
    }

    // Each row: answers of one respondent each, and whether their words are one family.
    void familiesTogether_data()
    {
        // The answers of a row are single words, so no phrase can arise between them.
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<bool>("oneFamily");
        QTest::newRow("plural") << QStringList {u"clase"_s, u"clases"_s} << true;
        QTest::newRow("accents and case") << QStringList {u"práctica"_s, u"prácticas"_s, u"practicas"_s,
                                                         u"PRÁCTICAS"_s, u"Practica"_s}
                                          << true;
        // Here the accent is a separate combining character after the "a"; it must be read like
        // the single letter "á".
        QTest::newRow("decomposed accent") << QStringList {u"pra\u0301cticas"_s, u"práctica"_s} << true;
        // No accented spelling among the answers: these suffixes always take one.
        QTest::newRow("-cion alone") << QStringList {u"presentacion"_s, u"presentaciones"_s} << true;
        QTest::newRow("-logia alone") << QStringList {u"tecnologia"_s, u"TECNOLOGIAS"_s} << true;
        // The stemmer parts "energia" from "energías" unless it is read with the answers' accent.
        QTest::newRow("accent from the answers") << QStringList {u"energia"_s, u"energías"_s, u"Energía"_s}
                                                 << true;
        // The tilde of "ñ" makes another letter, unlike an accent on a vowel, so it must not be
        // dropped.
        QTest::newRow("eñe is not ene") << QStringList {u"año"_s, u"ano"_s} << false;
        QTest::newRow("different words") << QStringList {u"profesor"_s, u"práctica"_s} << false;
    }

    void familiesTogether()
    {
        QFETCH(QStringList, answers);
        QFETCH(bool, oneFamily);
        QList<AnswerCount> input;
        for (const QString &text : answers) {
            // One respondent each, so a family's total equals the number of answers that fell into
            // it.
            input.append({text, 1});
        }
        const AnswerWords::Counts counts = AnswerWords::count(input, 10);
        const QList<Term> found = words(counts.terms);
        if (oneFamily) {
            QCOMPARE(found.size(), 1);
            // The accents row has five spellings, so its one family must have 5 respondents; a
            // spelling lost on the way would show here.
            QCOMPARE(found.first().respondents, answers.size());
        } else {
            // As many families as answers means that no two were merged.
            QCOMPARE(found.size(), answers.size());
        }
        checkMatcherAgrees(input, counts);
    }

    // Each row: one answer and every term it gives (respondents 1, so in the order of their labels).
    void readsWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("terms");
        QTest::newRow("stop words only") << u"De la que el en y a los del se por un para con no, TAMBIÉN Está"_s
                                         << QStringList {};
        // "Muy" and "la" are left out, and "la" also keeps "bien" and "profesora" from forming a
        // phrase.
        QTest::newRow("stop word amid") << u"Muy bien la profesora"_s << QStringList {u"bien"_s, u"profesora"_s};
        QTest::newRow("hyphen joins a phrase")
            << u"Enfoque teórico-práctico"_s
            << QStringList {u"enfoque"_s, u"enfoque teórico"_s, u"práctico"_s, u"teórico"_s, u"teórico práctico"_s};
        // The same hyphen as in the row before, but with spaces around it it parts the words
        // instead of joining them.
        QTest::newRow("hyphen between spaces parts")
            << u"clases - prácticas"_s << QStringList {u"clases"_s, u"prácticas"_s};
        // The straight and the curly apostrophe give one term, written with the straight one. The
        // comma between the two words prevents a phrase.
        QTest::newRow("apostrophe inside a word") << u"O'Higgins, O’Higgins"_s << QStringList {u"o'higgins"_s};
        // A bare number and a single letter give no term and part the words around them: neither
        // "clases prácticas" nor "prácticas covid19" appears. Digits together with letters do make
        // a word.
        QTest::newRow("numbers and one letter")
            << u"clases 2024 prácticas x covid19 3er"_s
            << QStringList {u"3er"_s, u"clases"_s, u"covid19"_s, u"covid19 3er"_s, u"prácticas"_s};
        QTest::newRow("emoji parts phrases") << u"clases 👍 prácticas 😀😀"_s
                                             << QStringList {u"clases"_s, u"prácticas"_s};
        QTest::newRow("emoji only") << u"👍😀🎉"_s << QStringList {};
        QTest::newRow("punctuation only") << u"¡¿...?! -- «» ''"_s << QStringList {};
        QTest::newRow("empty") << QString() << QStringList {};
        // A no-break space followed by a tab still counts as a plain gap between two words.
        QTest::newRow("spaces of all kinds keep a phrase")
            << u"clases\u00a0\tprácticas\n"_s << QStringList {u"clases"_s, u"clases prácticas"_s, u"prácticas"_s};
        // Broken text must neither fail nor leave traces: combining marks without a letter, half
        // of a surrogate pair and a trailing zero-width joiner all drop out.
        QTest::newRow("stray marks and surrogates")
            << u"\u0301\u0301 "_s + QChar(0xd800) + u" clases\u200d"_s << QStringList {u"clases"_s};
    }

    void readsWords()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, terms);
        // With a single respondent each term has the count 1, so the order rests on the labels
        // alone.
        const QList<AnswerCount> answers {{text, 1}};
        const AnswerWords::Counts counts = AnswerWords::count(answers, 50);
        QCOMPARE(labels(counts.terms), terms);
        checkMatcherAgrees(answers, counts);
    }

    // Holds the once-per-answer rule on a large text, where the same terms come up 20,000 times.
    void countsALongAnswerOnce()
    {
        QString text;
        for (int i = 0; i < 20000; ++i) {
            text += u"clases prácticas, laboratorio; "_s;
        }
        // "laboratorio" is in both answers, 2 + 1 = 3. The other terms are in the long one and
        // stay at 2 however often it repeats them.
        const QList<AnswerCount> answers {{text, 2}, {u"laboratorio"_s, 1}};
        const AnswerWords::Counts counts = AnswerWords::count(answers, 10);
        QCOMPARE(counts.terms,
                 (QList<Term> {word(u"laboratorio"_s, u"laboratori"_s, 3), word(u"clases"_s, u"clas"_s, 2),
                               phrase(u"clases prácticas"_s, u"clas practic"_s, 2),
                               word(u"prácticas"_s, u"practic"_s, 2)}));
        checkMatcherAgrees(answers, counts);
    }

    void matcherTakesOnlyKnownKeys()
    {
        const AnswerWords::Counts counts = AnswerWords::count(courseAnswers(), 50);
        // Keys that must match nothing: empty, blank, one family paired with itself, three stems,
        // and a word absent from the text. The text does contain "clases clases", so "clas clas"
        // is refused as a key and not for want of a match.
        for (const QString &key : {QString(), u" "_s, u"clas clas"_s, u"clas practic extra"_s, u"nada"_s}) {
            AnswerWords::Matcher matcher(key, counts.spellings);
            QVERIFY2(!matcher.matches(u"Las clases prácticas, clases clases"_s), qPrintable(key));
        }
        // The answers' spellings read a word typed without accents as the counts read it.
        const AnswerWords::Counts energy = AnswerWords::count({{u"energia"_s, 1}, {u"Energía"_s, 1}}, 10);
        // Both spellings fall into one family, because "energia" is read with the accent found in
        // the other answer.
        QCOMPARE(energy.terms.size(), 1);
        QVERIFY(AnswerWords::Matcher(energy.terms[0].key, energy.spellings).matches(u"ENERGIA"_s));
        // Without the spellings "ENERGIA" stays unaccented and gets another stem than the key, so
        // a matcher needs the spellings of the count its key came from.
        QVERIFY(!AnswerWords::Matcher(energy.terms[0].key, {}).matches(u"ENERGIA"_s));
        AnswerWords::Matcher phraseMatcher(u"clas practic"_s, counts.spellings);
        // A phrase is matched by the rules it is counted by: a hyphen joins, order matters, and a
        // stop word in between breaks it.
        QVERIFY(phraseMatcher.matches(u"Clases-practicas"_s));
        QVERIFY(!phraseMatcher.matches(u"Prácticas clases"_s));
        QVERIFY(!phraseMatcher.matches(u"clases sin prácticas"_s));
    }

    // No answers is a valid input and gives an empty result, not a failure.
    void emptyInput()
    {
        const AnswerWords::Counts counts = AnswerWords::count({}, 10);
        QVERIFY(counts.terms.isEmpty());
        QVERIFY(counts.spellings.isEmpty());
    }

    void stopsWhenAsked()
    {
        // More answers than the point of stopping, so the count is still under way when it is told
        // to end.
        const QList<AnswerCount> answers(5000, AnswerCount {u"clases prácticas"_s, 1});
        qint64 seen = 0;
        // The callback gets the number of answers done and returns whether to go on; false makes
        // count() throw instead of returning part of a result.
        QVERIFY_THROWS_EXCEPTION(ReportCancelled, AnswerWords::count(answers, 10, [&](qint64 done) {
            seen = done;
            return done < 2000;
        }));
        // Holds only if 2000 is itself one of the reported steps and the callback is not called
        // again after its refusal.
        QCOMPARE(seen, 2000);
    }
};

// Counting words needs no window, so the application object without a GUI is enough.
QTEST_GUILESS_MAIN(TestAnswerWords)
#include "tst_answer_words.moc"
