#include "report_export.h"

// Not offered yet: both entries do nothing until the export dialogs exist.
namespace ReportExport {

QCoro::Task<> exportToCSV(QWidget *, ViewPresent, AppContext, Project)
{
    co_return;
}

QCoro::Task<> exportToPDF(QWidget *, ViewPresent, AppContext, Project)
{
    co_return;
}

} // namespace ReportExport
