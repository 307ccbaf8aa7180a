#pragma once

class QDialog;
class QWidget;

// The project screen's legend: what the sort and filter buttons, the row icons, ISI and ISG mean. Shown at
// once and not waited for; it deletes itself when closed.
QDialog *infoDialogAlert(QWidget *parent);
