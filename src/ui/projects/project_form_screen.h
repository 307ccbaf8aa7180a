#pragma once

#include "core/project.h"
#include "ui/navigation/screen.h"
#include "ui/widgets/form.h"

class ProjectTextField;
class QVBoxLayout;

// The six text fields of a project (name and the five questions) with their labels and hints.
struct ProjectFieldSpec
{
    QString name;
    QString label;
    QString hint;
};
const QList<ProjectFieldSpec> &projectFieldSpecs();
// Puts the six field values of a form into a project, exactly as typed.
void applyProjectFields(Project &project, const QVariantMap &values);
// Adds the six fields to a form and a layout; maxLines is 1 (create) or 3 (edit).
void buildProjectFields(Form &form, QVBoxLayout *layout, int maxLines);

// Creates a project.
class ProjectFormScreen final : public Screen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProjectFormScreen)

public:
    explicit ProjectFormScreen(AppContext context, QWidget *parent = nullptr);

    Form &form() { return m_form; }
    void save();

private:
    Form m_form;
};
