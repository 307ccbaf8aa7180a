#pragma once

#include "core/project.h"
#include "core/survey.h"
#include "ui/navigation/screen.h"

#include <QCoroTask>

#include <optional>

class QLabel;
class QMenu;
class QScrollArea;
class QStackedLayout;
class QTimer;
class QToolButton;

// Shows one survey as stored now: its index, id, origin and answers with the project's questions. Every
// redraw reads the survey again, so an edit or a deletion elsewhere shows here without any action.
class SurveyDetailScreen final : public Screen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SurveyDetailScreen)

public:
    enum class State { Loading, Error, Loaded };

    SurveyDetailScreen(AppContext context, Survey survey, QWidget *parent = nullptr);

    const Survey &argument() const { return m_argument; }
    State state() const { return m_state; }
    // The cards shown now, top to bottom.
    QList<QWidget *> cards() const { return m_cards; }
    QToolButton *menuButton() const { return m_menuButton; }
    QMenu *menu() const { return m_menu; }
    bool handleEscape() override;

private:
    // What choosing a menu entry does: "edit" or "delete".
    void runMenuAction(const QString &value);
    void scheduleRefresh();
    void refresh();
    void showSurvey(const Survey &survey, const std::optional<Project> &project);
    QCoro::Task<> deleteAfterConfirmation();

    QWidget *buildSurveyISI(const Survey &survey);
    QWidget *buildSurveyIdCard(const Survey &survey);
    QWidget *buildSurveySourceCard(const Survey &survey);
    QWidget *buildQuestionSection(const QString &answer, const QString &question);
    QWidget *buildOpenAnswerSection(const QString &answer, const QString &question);

    Survey m_argument;
    State m_state = State::Loading;
    QStackedLayout *m_pages;
    QLabel *m_errorLabel;
    QScrollArea *m_scroll;
    QList<QWidget *> m_cards;
    QToolButton *m_menuButton;
    QMenu *m_menu;
    QTimer *m_refreshTimer;
    bool m_confirming = false;
};
