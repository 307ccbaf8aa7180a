#pragma once

#include "core/project.h"
#include "ui/navigation/screen.h"

#include <QCoroTask>

#include <array>
#include <atomic>
#include <memory>

class OpenQuestionPane;
class QComboBox;
class QStackedWidget;
class QTabWidget;
struct LoadedAnswers;

// "Respuestas abiertas": the project's two open questions, one tab each, where the researcher defines categories
// and puts the answers in them. Reads the answers on a worker, and again when the project's surveys change.
class OpenAnswersScreen final : public Screen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OpenAnswersScreen)

public:
    OpenAnswersScreen(AppContext context, Project project, QWidget *parent = nullptr);
    ~OpenAnswersScreen() override;

    OpenQuestionPane *pane(int question) const { return m_panes[question]; }
    QTabWidget *tabs() const { return m_tabs; }
    QComboBox *groupChoice() const { return m_groupChoice; }
    // True once the answers are shown.
    bool isLoaded() const { return m_loaded != nullptr; }

    // Esc clears the current question's search or word first; only then does it leave the screen.
    bool handleEscape() override;

Q_SIGNALS:
    void loaded();

private:
    QCoro::Task<> load();
    void applyGroupField();

    Project m_project;
    QStackedWidget *m_body;
    QTabWidget *m_tabs;
    QComboBox *m_groupChoice;
    QWidget *m_groupRow;
    std::array<OpenQuestionPane *, 2> m_panes {};
    std::shared_ptr<const LoadedAnswers> m_loaded;
    bool m_reloadWanted = false;
    bool m_loading = false;
    // Read by the worker: false once the screen is gone, so a read under way stops.
    std::shared_ptr<std::atomic<bool>> m_wanted = std::make_shared<std::atomic<bool>>(true);
};
