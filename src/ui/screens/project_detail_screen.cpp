/*
 * Shows a project's name as the title, its upper-cased id as the subtitle and a centred notice as
 * the only content.
 */
#include "project_detail_screen.h"

#include "ui/frame/theme.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

ProjectDetailScreen::ProjectDetailScreen(AppContext context, Project project, QWidget *parent)
    : Screen(context, parent)
    , m_argument(std::move(project))
{
    // Read from the member, because the parameter was already moved from.
    setTitle(m_argument.name);
    setSubtitle(m_argument.id.toUpper(), Theme::monoFont(13));
    auto *column = new QVBoxLayout(this);
    auto *text = new QLabel(u"Esta pantalla estará disponible en una próxima versión."_s, this);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
}
