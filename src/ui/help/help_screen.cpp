/*
 * Builds the help page as a column of collapsible sections, each filled with text, links and
 * sample questions by addText(), addLink() and addQuestion(). All of it is created in the
 * constructor, and the order of the calls there is the order on the page. Links are labels marked
 * by their object name: eventFilter() turns a click or a key on them into linkActivated, and the
 * handler connected in addLink() opens the address. Failures to open one are reported in the
 * window's message bar.
 */
#include "help_screen.h"

#include "build_settings.h"
#include "platform/platform_services.h"
#include "ui/theme/theme.h"
#include "ui/widgets/collapsible_section.h"
#include "ui/widgets/message_bar.h"
#include "ui/widgets/widgets.h"
#include "ui/widgets/wrapping_label.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Converted once, when the program initialises its static data. Without a length, fromUtf16()
// reads up to a terminating zero, so each of these settings must end with one.
const QString kFormsUrl = QString::fromUtf16(BuildSettings::kGoogleFormsUrl);
const QString kSheetsUrl = QString::fromUtf16(BuildSettings::kGoogleSheetsUrl);
const QString kTemplateUrl = QString::fromUtf16(BuildSettings::kTemplateFolderUrl);
const QString kCsvUrl = QString::fromUtf16(BuildSettings::kExampleCsvUrl);

} // namespace

HelpScreen::HelpScreen(AppContext context, QWidget *parent)
    : Screen(context, parent)
{
    setTitle(u"Ayuda"_s, true);
    QVBoxLayout *list = Widgets::scrollingPage(this, u"helpScroll"_s, 16).column;
    list->setSpacing(0);

    // Adds a section to the page and returns the layout of its body, where the caller then puts
    // the content. The name becomes the section's object name, by which it can be found among the
    // page's children, so it should be different for each section.
    const auto addSection = [this, list](const QString &title, const QString &name) {
        auto *section = new CollapsibleSection(title);
        section->setObjectName(name);
        list->addWidget(section);
        return section->body();
    };
    // Kept apart from addSection(), so a line is drawn just where this is called and not between
    // every two sections.
    const auto addSeparator = [list] { list->addWidget(Widgets::separator(2, 600, 32)); };

    // This one variable is reused for each section: whatever is added goes to the section opened
    // last. A line moved past the next addSection() call therefore ends up under another heading.
    QVBoxLayout *s = addSection(u"¿Cómo crear una Encuesta en Google Forms?"_s, u"surveyGForm1"_s);
    addText(s, u"1. Ve a Google Forms: "_s);
    addLink(s, kFormsUrl);
    addText(s, u"2. Crea una nueva encuesta y configura las preguntas necesarias. Asegúrate de que coincidan con "
               u"el formato esperado por la app:"_s);
    // The first part brings its own dash and blank, since addQuestion() puts no gap between it and
    // the name. The dashes before the answers are likewise part of their text.
    addQuestion(s, u"Pregunta 1 - "_s, u"Factibilidad"_s, u"(selección única)"_s, {u"- Sí"_s, u"- No"_s, u"- No sé"_s});
    addQuestion(s, u"Pregunta 2 - "_s, u"Viabilidad"_s, u"(selección única)"_s, {u"- Sí"_s, u"- No"_s, u"- No sé"_s});
    addQuestion(s, u"Pregunta 3 - "_s, u"Calidad"_s, u"(selección única)"_s,
                {u"- Muy buena"_s, u"- No es tan buena"_s, u"- Me es indiferente"_s,
                 u"- Menos calidad de lo esperado"_s, u"- No tiene ninguna calidad"_s, u"- No sé qué decir"_s,
                 u"- Sin respuesta"_s});
    // An open question has no name, so addQuestion() leaves out both the name and the gap after
    // it; the two blanks that end the first part separate it from the kind.
    addQuestion(s, u"Pregunta abierta 1  "_s, QString(), u"(Campo de texto)"_s, {u"- Respuesta libre"_s});
    addQuestion(s, u"Pregunta abierta 2  "_s, QString(), u"(Campo de texto)"_s, {u"- Respuesta libre"_s});
    addText(s, u"3. Haz clic en el botón \"Publicar\" para publicar la encuesta."_s);
    // Notes and recommendations on this page share this look, size 12 in italics, which sets them
    // apart from the numbered steps.
    addText(s, u"Las tres preguntas cerradas pueden ir en cualquier lugar de un cuestionario más largo, mezcladas con "
               u"otras preguntas y con los datos del encuestado (sexo, año, grupo…). Tamsel reconoce cada pregunta por "
               u"su título cuando coincide con el del proyecto; si no, elija la columna de cada respuesta en "
               u"\"Columnas de la hoja\", en el menú del proyecto. Las demás columnas se guardan con cada encuesta "
               u"como datos de grupo, y \"Desglose por\" muestra los resultados de cada grupo."_s,
            12, QFont::Normal, true);

    s = addSection(u"¿Cómo compartir encuesta de Google Form?"_s, u"surveyGFormShare"_s);
    addText(s, u"1. Abre tu encuesta en Google Forms."_s);
    addText(s, u"2. Puedes compartir la encuesta usando los íconos en la parte superior derecha:"_s);
    // The indent of 16 places these options under step 2 instead of beside it.
    addText(s, u"- El ícono de copiar vínculo"_s, 14, QFont::Normal, false, 16);
    addText(s, u"- El ícono de compartir"_s, 14, QFont::Normal, false, 16);
    addText(s, u"- Los tres puntitos (⋮) para usar la opción de \"Incorporar HTML\" y así incrustarlo en una web"_s,
            14, QFont::Normal, false, 16);
    addText(s, u"Enlace a Google Forms:"_s, 14, QFont::Bold);
    addLink(s, kFormsUrl);

    addSeparator();

    s = addSection(u"¿Cómo obtener y copiar la plantilla de formulario?"_s, u"surveyGFormTemplate"_s);
    addText(s, u"Puedes usar una plantilla de formulario ya preparada para facilitar la creación de tu encuesta."_s);
    addText(s, u"1. Abre el siguiente enlace de Google Drive:"_s);
    addLink(s, kTemplateUrl);
    addText(s, u"2. Dentro de la carpeta encontrarás el archivo llamado:"_s);
    addText(s, u"Plantilla Formulario (Índice IADOV)"_s, 15, QFont::Bold, false, 16);
    addText(s, u"3. Haz clic derecho sobre la plantilla y selecciona \"Hacer una copia\" para guardar tu propia copia "
               u"en tu Google Drive."_s);
    addText(s, u"4. Abre la copia desde tu Google Drive y edítala según tus necesidades."_s);
    addText(s, u"Recomendación: No edites directamente la plantilla original, siempre trabaja sobre tu propia copia."_s,
            12, QFont::Normal, true);

    addSeparator();

    s = addSection(u"¿Cómo crear una hoja de cálculo enlazada al formulario?"_s, u"surveyGFormCreateSheet"_s);
    addText(s, u"1. Abre tu formulario en Google Forms."_s);
    addText(s, u"2. Haz clic en la pestaña \"Respuestas\" en la parte superior del formulario."_s);
    addText(s, u"3. Haz clic en el ícono de \"Vínculo a Hojas de calculo\"."_s);
    addText(s, u"4. Selecciona \"Crear una hoja de cálculo nueva\", dale nombre y haz clic en \"Crear\"."_s);
    addText(s, u"Esto generará automáticamente una hoja de cálculo en Google Sheets donde se almacenarán todas las "
               u"respuestas del formulario."_s);
    addText(s, u"Enlace a Google Sheets:"_s, 14, QFont::Bold);
    addLink(s, kSheetsUrl);

    s = addSection(u"¿Cómo compartir la URL a la hoja de cálculo como CSV?"_s, u"surveyGFormShareCsvSheet"_s);
    addText(s, u"1. Abre la hoja de cálculo vinculada a tu formulario en Google Sheets (puedes acceder desde la "
               u"sección de \"Respuestas\" en el formulario)."_s);
    addText(s, u"2. Ve al menú \"Archivo\" y selecciona \"Compartir\" > \"Publicar en la web\"."_s);
    addText(s, u"3. En la ventana que aparece, selecciona la hoja que deseas publicar y elige el formato \"CSV\"."_s);
    addText(s, u"4. Haz clic en \"Publicar\" y copia la URL generada. Esta será la dirección CSV que debes pegar en "
               u"la app."_s);
    addText(s, u"Recuerda que si necesitas acceder a la hoja de cálculo, puedes hacerlo desde la pestaña "
               u"\"Respuestas\" de tu formulario y haciendo clic en el ícono de Google Sheets."_s);
    addText(s, u"Ejemplo de dirección CSV:"_s, 14, QFont::Bold);
    // Comes from the same setting that the link dialog puts in its field as the example, so both
    // places show one address.
    addLink(s, kCsvUrl);

    s = addSection(u"¿Cómo actualizar un proyecto a partir de la dirección CSV de Google Form?"_s,
                   u"surveyGFormUpdateProjectFromCsv"_s);
    // Refers the reader to the previous section, so the section on publishing the sheet as CSV has
    // to stay directly before this one.
    addText(s, u"1. Copia la dirección CSV generada al publicar tu hoja de cálculo de Google Sheets (ver sección "
               u"anterior)."_s);
    addText(s, u"2. Abre la app y selecciona el proyecto que deseas actualizar."_s);
    // Menu entries are quoted as plain text throughout the page, with no tie to the code that
    // draws the menus. When an entry is renamed, its mentions here have to be changed by hand.
    addText(s, u"3. Haz clic en el menú de opciones (⋮) del proyecto y selecciona \"Añadir URL de CSV\"."_s);
    addText(s, u"4. Pega la dirección CSV copiada en el campo correspondiente y guarda los cambios."_s);
    addText(s, u"5. La app descargará e importará automáticamente las respuestas del formulario desde Google Sheets."_s);
    addText(s, u"Nota: Si la hoja de cálculo se actualiza con nuevas respuestas, puedes repetir este proceso para "
               u"mantener el proyecto sincronizado."_s,
            12, QFont::Normal, true);

    s = addSection(u"¿Cómo reunir las encuestas de varios equipos?"_s, u"severalComputers"_s);
    addText(s, u"1. Cree los proyectos en un solo equipo y, con \"Exportar Base de Datos\", entregue una copia a cada "
               u"persona que recoja encuestas: así todos trabajan con los mismos proyectos."_s);
    addText(s, u"2. Cada persona escribe o importa sus encuestas en su equipo y, al terminar, exporta su base de datos "
               u"y la entrega."_s);
    addText(s, u"3. En el equipo que reúne el estudio, elija \"Combinar con otra Base de Datos\" en el menú de opciones "
               u"y abra cada archivo recibido. Antes de cambiar nada se muestra, por proyecto, qué se añadirá; antes "
               u"de combinar se hace una copia de seguridad."_s);
    addText(s, u"Nota: Combinar dos veces el mismo archivo no añade nada. Una encuesta con otro ID pero la misma fecha y "
               u"respuestas que una de este equipo (la misma respuesta escrita o importada dos veces) se omite salvo "
               u"que la marque; si tiene el mismo ID y distinto contenido, se conserva la de este equipo."_s,
            12, QFont::Normal, true);

    s = addSection(u"¿Cómo usar cuestionarios en papel?"_s, u"paperForms"_s);
    addText(s, u"1. En el menú del proyecto elija \"Imprimir Cuestionario\": escriba las instrucciones, cuántas copias "
               u"y desde qué número, el orden de las preguntas cerradas, el papel (A4 o Carta) y si cada formulario va "
               u"en una hoja o en dos páginas a doble cara. Luego guárdelo, compártalo o imprímalo."_s);
    addText(s, u"2. Cada copia lleva su número (Nº 0001…) en todas sus páginas, los datos de grupo con una casilla por "
               u"cada valor conocido, y las respuestas con los mismos textos que la app lee."_s);
    addText(s, u"3. Para escribir los formularios recogidos use \"Nueva Encuesta\": indique el Nº de formulario, "
               u"marque las respuestas y pulse Ctrl+Intro (\"Guardar y siguiente\"). El formulario queda listo para "
               u"el siguiente, con el número avanzado."_s);
    addText(s, u"Nota: Un número ya registrado se rechaza. La pantalla del proyecto indica cuántos formularios impresos "
               u"se han registrado y cuáles faltan."_s,
            12, QFont::Normal, true);

    s = addSection(u"¿Cómo llevar los resultados a SPSS, PSPP, JASP o jamovi?"_s, u"spssFile"_s);
    // The variable names are typed out here and not taken from the export, so a change to the
    // names in the file must be repeated in this paragraph.
    addText(s, u"En el menú del proyecto elija \"Exportar a SPSS (.sav)\" (o \"Exportar SPSS\" en una comparación). "
               u"El archivo tiene una fila por encuesta, las preguntas como etiquetas de las variables y los textos de "
               u"las respuestas como etiquetas de sus valores (p1, p2, p3, isi, peso_isg, abierta1, abierta2, una "
               u"variable por cada dato de grupo y una variable 0/1 por cada categoría de las respuestas abiertas), "
               u"listo para abrir en SPSS, PSPP, JASP o jamovi."_s);
    addText(s, u"Nota: Si la lista del proyecto está filtrada, el archivo lleva solo las encuestas del filtro, y sus "
               u"notas lo dicen."_s,
            12, QFont::Normal, true);

    s = addSection(u"¿Cómo llevar los resultados a una tesis (Word)?"_s, u"wordReport"_s);
    addText(s, u"En el menú del proyecto elija \"Exportar a Word\" (o \"Exportar Word\" en una comparación). El "
               u"documento (.docx) se abre en Word o LibreOffice Writer y se puede editar: título, método con el "
               u"cuadro lógico de Iadov, resultados con la tabla de ISI, el ISG con su intervalo y su lectura, el "
               u"gráfico, los desgloses por grupo elegidos, las categorías de las respuestas abiertas y, si lo "
               u"marca, un anexo con todas las respuestas abiertas."_s);
    addText(s, u"Nota: Los títulos usan los estilos de título de Word, así que el índice de la tesis los recoge; las "
               u"tablas son tablas de Word que se pueden copiar."_s,
            12, QFont::Normal, true);

    s = addSection(u"¿Cómo analizar las respuestas abiertas?"_s, u"openAnswers"_s);
    addText(s, u"1. En el menú del proyecto elija \"Respuestas abiertas\" (o pulse Ctrl+R en la pantalla del "
               u"proyecto). Cada pregunta abierta tiene su pestaña, con sus respuestas distintas de la más a la menos "
               u"dada: las que solo difieren en mayúsculas, tildes, espacios o el punto final cuentan como una."_s);
    // The shortcuts are plain text as well: a key assigned differently in that screen leaves this
    // step as it is until someone edits it.
    addText(s, u"2. Cree las categorías con \"Nueva\" (Ctrl+N). Elija una o varias respuestas (Mayús o Ctrl) y pulse "
               u"el número de la categoría (1 a 9) para ponerlas o quitarlas; Intro lleva a la siguiente respuesta "
               u"sin categoría y Ctrl+F busca (Esc borra la búsqueda). Una respuesta puede estar en varias "
               u"categorías. Con Tab se pasa a la lista de categorías: Intro pone o quita la elegida (también la "
               u"décima y siguientes), F2 le cambia el nombre y Supr la borra; \"Unir con…\" junta dos."_s);
    addText(s, u"Ctrl+AvPág y Ctrl+RePág (o Ctrl+Tab) pasan de una pregunta abierta a la otra."_s);
    addText(s, u"3. \"Sin categorizar\" dice cuántas personas faltan. Las palabras frecuentes ayudan a empezar: al "
               u"elegir una se ven las respuestas que la contienen."_s);
    addText(s, u"4. El resultado (personas por categoría, su porcentaje y la respuesta más dada como cita) se ve en la "
               u"pantalla, también por grupo, y va en el informe PDF, en el libro de Excel y en el archivo de SPSS."_s);
    addText(s, u"Nota: Las categorías se guardan por respuesta: una encuesta importada más tarde con la misma "
               u"respuesta ya aparece en su categoría. Viajan con la base de datos y sus copias de seguridad."_s,
            12, QFont::Normal, true);

    // Absorbs the height left over when the sections are collapsed, so they stay together at the
    // top and don't spread over the page.
    list->addStretch(1);
}

// Searches the widget tree on each call, at any depth, so there is no separate list to keep in
// step with the constructor. The sections belong to the page, and the pointers are good only as
// long as it lives.
QList<CollapsibleSection *> HelpScreen::sections() const
{
    return findChildren<CollapsibleSection *>();
}

// Adds one label and hands it to the layout's widget, which owns it from then on. Making the text
// selectable by mouse lets a click focus the label but keeps it out of the Tab order, so Tab
// doesn't stop at each paragraph. The indent is in pixels and is applied inside the label, so
// wrapped lines start at the same place as the first.
void HelpScreen::addText(QVBoxLayout *to, const QString &text, int size, QFont::Weight weight, bool italic,
                         int indent)
{
    QLabel *label = Widgets::label(text, Theme::font(size, weight, italic));
    label->setIndent(indent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    to->addWidget(label);
}

// Shows an address that can be opened by mouse or keyboard. Its text is the bare address with no
// anchor in it, so the label is not left to detect the activation: eventFilter() emits
// linkActivated for it, and the handler connected below does the opening.
void HelpScreen::addLink(QVBoxLayout *to, const QString &address)
{
    // The address itself, underlined, wrapped anywhere: a long address must not widen the page.
    auto *link = new WrappingLabel(address);
    // This name is how eventFilter() recognises a link, so the two must change together; with
    // another name, clicks and keys on the label would do nothing here.
    link->setObjectName(u"linkLabel"_s);
    // The filter receives just the object, so the address travels with the label and is read back
    // as the signal's argument. The handler below doesn't use that argument: it opens the copy it
    // captured, which is the same string.
    link->setProperty("address", address);
    QFont font = Theme::font(14);
    font.setUnderline(true);
    link->setFont(font);
    // One stop in the Tab order, with a visible ring; a click, Enter or Space opens it (see eventFilter).
    link->setFocusPolicy(Qt::StrongFocus);
    link->setAccessibleName(address);
    // Lets this screen see the label's events before the label does. Without it nothing here would
    // emit linkActivated.
    link->installEventFilter(this);
    link->setCursor(Qt::PointingHandCursor);
    // As wide as the address, so its focus ring hugs it.
    link->setPreferredWidth(Theme::kContentWidth);
    // Maximum lets the row make the label narrower than its hint but not wider, so the empty space
    // beside a short address is not part of the link. A new policy starts without the
    // height-for-width flag, which has to be set for the layout to ask how tall the wrapped
    // address is at a given width.
    QSizePolicy policy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    link->setSizePolicy(policy);
    // Opens exactly the address shown; a link that cannot be opened says so rather than doing nothing.
    connect(link, &QLabel::linkActivated, this, [this, address] {
        PlatformServices *platform = context().platform;
        const QUrl url(address);
        // The second call is made only if the first returns true, and a refusal by either leads to
        // the same single message. The platform is looked up when the link is activated, not when
        // the page is built.
        if (!platform->canLaunchUrl(url) || !platform->launchUrl(url)) {
            context().messages->showMessage(u"No se pudo abrir la URL"_s);
        }
    });
    // In a row with a stretch beside it (not an aligned item), so its wrapped height is laid out right.
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(link);
    row->addStretch(1);
    to->addLayout(row);
}

// Translates the events of the link labels into linkActivated. Returning true ends the event here,
// so the label doesn't also handle the key or the release; whatever is not handled goes on to the
// base class. That includes events of other objects and, for links, everything but the three keys
// and the left button's release.
bool HelpScreen::eventFilter(QObject *watched, QEvent *event)
{
    // The cast gives null for an object that is not a label, so the name is compared only when
    // there is a label to ask.
    auto *link = qobject_cast<QLabel *>(watched);
    if (link == nullptr || link->objectName() != u"linkLabel"_s) {
        return Screen::eventFilter(watched, event);
    }
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Return is the key of the main block and Enter that of the numeric keypad; Qt reports
        // them separately, so both are listed. Modifiers are not looked at, so Ctrl+Enter opens
        // the link too.
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            Q_EMIT link->linkActivated(link->property("address").toString());
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // While a button is held, Qt keeps sending mouse events to the widget where it was
        // pressed, so the release can arrive from outside the label. Checking the position lets
        // the user cancel by dragging away before letting go. Both the rectangle and the position
        // are in the label's own coordinates.
        if (mouse->button() == Qt::LeftButton && link->rect().contains(mouse->position().toPoint())) {
            Q_EMIT link->linkActivated(link->property("address").toString());
            return true;
        }
    }
    return Screen::eventFilter(watched, event);
}

// Lays out a sample question: a line with the bold number and name and the kind in italics, then
// one label for each answer. The line starts 16 pixels in and the answers 40, so they read as
// belonging to it. An empty list of answers leaves just the line.
void HelpScreen::addQuestion(QVBoxLayout *to, const QString &numberPart, const QString &namePart,
                             const QString &kind, const QStringList &answers)
{
    // The line is a widget with its own row layout, so its margins apply to it as a whole. It is
    // created without a parent and gets one when it is added to the section's layout.
    auto *line = new QWidget;
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(16, 4, 0, 0);
    row->setSpacing(0);
    row->addWidget(Widgets::label(numberPart, Theme::font(14, QFont::Bold)), 0);
    if (!namePart.isEmpty()) {
        row->addWidget(Widgets::label(namePart, Theme::font(14, QFont::Bold)), 0);
        row->addSpacing(8);
    }
    row->addWidget(Widgets::label(kind, Theme::font(14, QFont::Normal, true)), 0);
    // Takes the rest of the width, so the parts stay next to each other at the left edge and don't
    // share out the spare room.
    row->addStretch(1);
    to->addWidget(line);
    for (const QString &answer : answers) {
        // The answers go into the section's layout, not into the row above, so each stands on its
        // own line and wraps independently.
        addText(to, answer, 14, QFont::Normal, false, 40);
    }
}
