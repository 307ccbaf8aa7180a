#pragma once

#include "core/project.h"
#include "ui/flows/sheet_link_dialog.h"
#include "ui/navigation/app_context.h"

#include <QCoroTask>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// What was last typed in the link dialog's field, by project id.
using LinkFieldMap = QHash<QString, LinkFieldState>;
using LinkFields = std::shared_ptr<LinkFieldMap>;

// Whether the view that started a flow is still there; the flow's closing steps are skipped otherwise.
using ViewPresent = std::function<bool()>;

namespace ProjectService {

// The sheet link dialog. Gives back the project with its new link when the user saved (the import that the
// save starts is then still under way), or nothing.
QCoro::Task<std::optional<Project>> showAddCsvUrlDialog(QWidget *dialogParent, ViewPresent viewPresent,
                                                        AppContext context, Project project, LinkFields fields);

// Imports from the project's stored link, or asks for a link first when it has none.
QCoro::Task<> updateFromCsv(QWidget *dialogParent, ViewPresent viewPresent, AppContext context, Project project,
                            LinkFields fields);

// Imports responses from a CSV file the user picks, and says how many were added and how many rows could not
// be read.
QCoro::Task<> importFromFile(QWidget *dialogParent, ViewPresent viewPresent, AppContext context, Project project);

} // namespace ProjectService
