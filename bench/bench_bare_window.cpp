// The floor of start-up: a bare Qt Widgets window, shown and painted once, then the process ends.
#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace {

class Window final : public QWidget
{
protected:
    bool event(QEvent *event) override
    {
        const bool handled = QWidget::event(event);
        if (event->type() == QEvent::Paint) {
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        }
        return handled;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Window window;
    window.resize(1100, 760);
    window.show();
    return QApplication::exec();
}
