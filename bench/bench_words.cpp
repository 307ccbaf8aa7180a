// Measures the word counts of one open question's answers (the most frequent words and two-word phrases), as the
// coding screen asks for them on a worker.
// Usage: bench_words [answers] [repeats]
#include "bench_support.h"
#include "services/answer_words.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <ctime>
#include <random>

using namespace Qt::StringLiterals;

namespace {

// Open answers as respondents write them: ten to fourteen words of a course's vocabulary, the common ones far more
// often (Zipf), stop words between, commas and full stops, about one word in ten typed without its accents and
// one in twenty-five with a slip of the finger (the long tail of forms a real question has); a fifth of the
// answers repeat an earlier one.
QList<AnswerWords::AnswerCount> makeOpenAnswers(int count)
{
    const QStringList content = u"clases clase prácticas práctica práctico profesor profesores profesora "
                                u"explicaciones explicación explica evaluación evaluaciones ejercicios ejercicio "
                                u"laboratorio laboratorios contenido contenidos tiempo horario horarios materia "
                                u"materiales material teoría teórico ejemplos ejemplo reales real dinámica dinámicas "
                                u"metodología tecnología computadoras internet plataforma videos bibliografía libros "
                                u"trabajo trabajos equipo grupo grupos proyecto proyectos investigación aprendizaje "
                                u"aprender aprendí conocimientos conocimiento útil útiles interesante interesantes "
                                u"buena bueno buenas buenos excelente excelentes claro claras organización organizado "
                                u"comunicación atención dudas preguntas respuestas participación motivación "
                                u"estudiantes alumnos compañeros ambiente respeto puntualidad exigencia nivel "
                                u"calidad temas tema programa curso cursos asignatura seminarios conferencias "
                                u"talleres prácticos profesional formación experiencia vida laboral futuro "
                                u"mejorar aumentar incluir agregar menos más horas semana días frecuencia "
                                u"aula aulas condiciones climatización sillas pizarra proyector acceso wifi "
                                u"evaluar exámenes examen notas calificaciones retroalimentación orientación guía "
                                u"didáctica pedagogía paciencia dedicación disposición ayuda apoyo tutorías"_s
                                    .split(u' ');
    const QStringList stop = u"de la que el en y a los del se las por un para con no una su al lo como más pero "
                             u"muy sin sobre también me hay todo nos les ni mucho poco es son fue está están"_s
                                 .split(u' ');
    std::mt19937 random(20261218);
    // Zipf's law over the vocabulary: word i is drawn with weight 1 / (i + 1).
    std::vector<double> weights;
    for (qsizetype i = 0; i < content.size(); ++i) {
        weights.push_back(1.0 / double(i + 1));
    }
    std::discrete_distribution<int> pickContent(weights.begin(), weights.end());
    std::uniform_int_distribution<int> pickStop(0, int(stop.size()) - 1);
    std::uniform_int_distribution<int> length(10, 14);
    std::uniform_int_distribution<int> percent(0, 99);
    const auto plain = [](const QString &word) {
        QString out;
        for (QChar c : word.normalized(QString::NormalizationForm_D)) {
            if (!c.isMark()) {
                out += c;
            }
        }
        return out;
    };
    QList<AnswerWords::AnswerCount> answers;
    answers.reserve(count);
    for (int a = 0; a < count; ++a) {
        if (a > 0 && percent(random) < 20) {
            answers.append(answers[std::uniform_int_distribution<int>(0, a - 1)(random)]);
            continue;
        }
        QString text;
        const int words = length(random);
        for (int w = 0; w < words; ++w) {
            QString word = percent(random) < 40 ? stop[pickStop(random)] : content[pickContent(random)];
            if (percent(random) < 10) {
                word = plain(word);
            }
            if (percent(random) < 4 && word.size() > 3) {
                // A slip: one letter doubled or two swapped.
                const int at = std::uniform_int_distribution<int>(1, int(word.size()) - 2)(random);
                if (percent(random) < 50) {
                    word.insert(at, word[at]);
                } else {
                    std::swap(word[at], word[at + 1]);
                }
            }
            if (w == 0) {
                word[0] = word[0].toUpper();
            }
            text += word;
            text += w + 1 == words ? u"."_s : percent(random) < 8 ? u", "_s : u" "_s;
        }
        answers.append({text, 1});
    }
    return answers;
}

int answerWords(int count, int repeats)
{
    const QList<AnswerWords::AnswerCount> answers = makeOpenAnswers(count);
    std::vector<double> wallMs;
    std::vector<double> cpuMs;
    AnswerWords::Counts counts;
    for (int r = 0; r < repeats; ++r) {
        const std::clock_t start = std::clock();
        wallMs.push_back(timeMs([&] { counts = AnswerWords::count(answers, 30); }));
        cpuMs.push_back(1000.0 * double(std::clock() - start) / CLOCKS_PER_SEC);
    }
    std::printf("words %.1f\nwords_cpu %.1f\n", median(wallMs), median(cpuMs));
    std::printf("word counts of %d answers:    %9.1f ms (processor %.1f ms), %lld terms, first \"%s\" %d\n", count,
                median(wallMs), median(cpuMs), qlonglong(counts.terms.size()),
                qPrintable(counts.terms.value(0).label), counts.terms.value(0).respondents);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    return answerWords(intArgument(argc, argv, 1, 100000), intArgument(argc, argv, 2, 5));
}
