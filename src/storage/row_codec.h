#pragma once

#include "core/project.h"
#include "core/survey.h"

#include <SQLiteCpp/Statement.h>

#include <QStringEncoder>

#include <array>
#include <optional>
#include <string>
#include <string_view>

// The one place where projects and surveys become rows and rows become records again, for single and bulk
// writes and for every read. Writes bind by position in the records' key order; reads find their columns by
// name once per statement (so "SELECT *" of a file with our columns reads the same) and give every value the
// records' own checks and messages.
class RowCodec final
{
public:
    enum class Table { Projects, Surveys };
    // Positions of Survey::keys().
    enum SurveyKey { SId, SCreatedAt, SProjectId, SQuestion1, SQuestion2, SQuestion3, SIsi, SOpen1, SOpen2, SOrigin };

    static const QStringList &keys(Table table);
    static std::string insertSql(Table table, bool replace);
    // Sets every column; the id is bound once more after them for "WHERE id = ?".
    static std::string updateSql(Table table);
    static std::string selectSql(Table table, const char *condition = nullptr);

    // Binds the record's values at 1..N, and its id at N + 1 when asked (for updateSql). Texts are converted into
    // buffers of this codec, reused row after row: a bulk write allocates nothing per row.
    void bind(SQLite::Statement &statement, const Project &project, bool idAgain = false);
    void bind(SQLite::Statement &statement, const Survey &survey, bool idAgain = false);

    // A new survey whose texts are already UTF-8, as an import reads them: bound as they are, with no record
    // built for it.
    struct SurveyTexts
    {
        std::string_view id;
        std::string_view createdAt;
        std::string_view projectId;
        int question1 = 0;
        int question2 = 0;
        int question3 = 0;
        int isi = 0;
        std::optional<std::string_view> openAnswer1;
        std::optional<std::string_view> openAnswer2;
        std::string_view origin;
    };
    // Binds it at 1..N, as insertSql's columns.
    void bind(SQLite::Statement &statement, const SurveyTexts &survey);

    // Reads the rows of one prepared statement.
    class Reader
    {
    public:
        Reader(const SQLite::Statement &statement, Table table);

        Project project() const;
        Survey survey() const;

        // Single columns, with the checks the whole record gets.
        QString requireText(int key) const;
        // The UTF-8 bytes, valid until the next step.
        std::string_view requireUtf8(int key) const;
        int requireInt(int key) const;
        std::optional<QString> optionalText(int key) const;
        std::optional<std::string_view> optionalUtf8(int key) const;
        DateTime created(int key) const;

    private:
        int type(int key) const;
        QString text(int key) const;

        const SQLite::Statement &m_statement;
        const QStringList &m_keys;
        std::array<int, 10> m_columns {};
    };

private:
    // Each binds at index a text kept in that index's buffer until the index is bound again.
    void bindText(SQLite::Statement &statement, int index, QStringView text);
    void bindText(SQLite::Statement &statement, int index, std::string_view utf8);
    void bindText(SQLite::Statement &statement, int index, const DateTime &time);
    template <typename Text>
    void bindText(SQLite::Statement &statement, int index, const std::optional<Text> &text);
    // A survey's columns in insertSql's order, from a record or from texts already UTF-8.
    template <typename Record>
    void bindSurvey(SQLite::Statement &statement, const Record &survey);

    QStringEncoder m_encoder {QStringEncoder::Utf8, QStringConverter::Flag::Stateless};
    std::array<std::string, 11> m_texts;
};
