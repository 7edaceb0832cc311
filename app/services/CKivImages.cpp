/*
 * Builds the program's command and bitmap icons from small vector drawings on a 16 by 16 grid.
 * CommandIcon and BitmapIcon map an id to a drawing function, and MakeIcon wraps it in an icon
 * engine that renders a 16 by 16 and a 28 by 24 pixmap on first use. TreeImages builds the icons
 * named in kTreeImageBitmaps, in that order. An id with no drawing yields a null QIcon.
 */
#include "app/services/CKivImages.h"

#include "app/workspace/Resource.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>
#include <optional>

namespace {

using Draw = std::function<void(QPainter&)>;

// Draws a 16 x 16 design centred and scaled into a pixmap of the size.
QPixmap Render(const Draw& draw, QSize size)
{
    QPixmap pixmap(size);
    // Filled transparent so any area the design leaves unpainted stays see-through.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Example: for 28 by 24 the scale is 24 / 16 = 1.5, the design becomes 24 by 24 and is shifted
    // (28 - 24) / 2 = 2 pixels right and 0 down.
    const qreal scale = std::min(size.width(), size.height()) / 16.0;
    painter.translate((size.width() - 16 * scale) / 2, (size.height() - 16 * scale) / 2);
    painter.scale(scale, scale);
    draw(painter);
    return pixmap;
}

QIcon DrawIcon(const Draw& draw)
{
    QIcon icon;
    // QIcon serves other requested sizes by picking or scaling from these two.
    icon.addPixmap(Render(draw, {16, 16}));
    icon.addPixmap(Render(draw, {28, 24}));
    return icon;
}

// Draws its icon when it is first asked for a picture, so that a window that is never shown
// (a batch run's) draws none; every answer is the drawn icon's own.
class DrawnIconEngine : public QIconEngine
{
public:
    explicit DrawnIconEngine(Draw draw) : m_draw(std::move(draw)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        // Each override builds the drawn icon on its first call and forwards to it.
        Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        // A device pixel ratio of 1 makes the returned pixmap exactly the requested size in
        // pixels.
        return Icon().pixmap(size, 1.0, mode, state);
    }
    // The size is in device pixels already.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal) override
    {
        return Icon().pixmap(size, 1.0, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().availableSizes(mode, state);
    }
    // Answers not null without drawing, so testing the icon does not trigger rendering.
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("DrawnIconEngine"); }
    // The copy carries the drawing function and, once drawn, the drawn icon too.
    QIconEngine* clone() const override { return new DrawnIconEngine(*this); }

private:
    const QIcon& Icon()
    {
        // Drawn on the first request; later calls return the cached icon.
        if (!m_icon)
            m_icon = DrawIcon(m_draw);
        return *m_icon;
    }

    Draw m_draw;
    std::optional<QIcon> m_icon;
};

QIcon MakeIcon(const Draw& draw)
{
    // The QIcon takes ownership of the engine.
    return QIcon(new DrawnIconEngine(draw));
}

const QColor kInk(40, 40, 40);

// A white rectangle ruled every 2.5 units from 3 below its top to before its last unit; for a page
// from y 1.5 to 14.5 the lines fall at 4.5, 7, 9.5 and 12.
void Page(QPainter& p, const QRectF& r)
{
    p.setPen(QPen(kInk, 0.8));
    p.setBrush(Qt::white);
    p.drawRect(r);
    p.setPen(QPen(QColor(120, 120, 160), 0.7));
    for (qreal y = r.top() + 3; y < r.bottom() - 1; y += 2.5)
        p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 2, y));
}

// A cylinder: the body rectangle and bottom ellipse are drawn, then the body is refilled without a
// pen to hide the ellipse's upper arc and the rectangle's bottom edge inside it, and the top
// ellipse goes over last.
void Database(QPainter& p)
{
    p.setPen(QPen(kInk, 0.8));
    p.setBrush(QColor(90, 140, 210));
    p.drawRect(QRectF(2, 4, 10, 9));
    p.drawEllipse(QRectF(2, 10.5, 10, 5));
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(2.4, 4, 9.2, 9));
    p.setPen(QPen(kInk, 0.8));
    p.setBrush(QColor(160, 195, 240));
    p.drawEllipse(QRectF(2, 1.5, 10, 5));
}

// A green cross with arms of length 3 around c.
void Plus(QPainter& p, QPointF c)
{
    p.setPen(QPen(QColor(20, 140, 40), 2.2));
    p.drawLine(c + QPointF(-3, 0), c + QPointF(3, 0));
    p.drawLine(c + QPointF(0, -3), c + QPointF(0, 3));
}

// A right-pointing triangle filling r, outlined in a darker shade of its fill.
void Triangle(QPainter& p, const QRectF& r, QColor colour)
{
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right(), r.center().y());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(QPen(colour.darker(150), 0.8));
    p.setBrush(colour);
    p.drawPath(path);
}

// Lays the text out at a 100-pixel font and scales it to the given pixel height, centred in the 16
// by 16 cell: pixels 9 scales by 0.09 and centres in a square of about 177.8, which scales back to
// 16. save and restore keep the scale off later drawing.
void Letters(QPainter& p, const QString& text, QColor colour, qreal pixels = 9)
{
    QFont font;
    font.setPixelSize(100);
    font.setBold(true);
    p.save();
    p.scale(pixels / 100, pixels / 100);
    p.setFont(font);
    p.setPen(colour);
    const qreal side = 16 * 100 / pixels;
    p.drawText(QRectF(0, 0, side, side), Qt::AlignCenter, text);
    p.restore();
}

// A rounded square in the fill colour with white centred text at the given pixel height.
void Badge(QPainter& p, QColor fill, const QString& text, qreal pixels = 10)
{
    p.setPen(QPen(fill.darker(160), 0.8));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(1, 1, 14, 14), 2.5, 2.5);
    Letters(p, text, Qt::white, pixels);
}

void Circle(QPainter& p, QColor fill, const QString& text)
{
    p.setPen(QPen(fill.darker(150), 0.8));
    p.setBrush(fill);
    p.drawEllipse(QRectF(1, 1, 14, 14));
    Letters(p, text, Qt::white, 10);
}

// A table: outlined box, a header band in the given colour, one row line and two column lines;
// dashed applies to both the box and header outlines.
void Grid(QPainter& p, QColor header, bool dashed = false)
{
    p.setPen(QPen(kInk, 0.8, dashed ? Qt::DashLine : Qt::SolidLine));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(1.5, 2.5, 13, 11));
    p.setBrush(header);
    p.drawRect(QRectF(1.5, 2.5, 13, 3.5));
    p.setPen(QPen(QColor(110, 110, 110), 0.6));
    p.drawLine(QPointF(1.5, 9.5), QPointF(14.5, 9.5));
    p.drawLine(QPointF(6, 6), QPointF(6, 13.5));
    p.drawLine(QPointF(10, 6), QPointF(10, 13.5));
}

// Hands point up at 0.32 of the height and right at 0.25 of the width, a face at three o'clock.
void Clock(QPainter& p, const QRectF& r)
{
    p.setPen(QPen(kInk, 0.8));
    p.setBrush(QColor(250, 240, 190));
    p.drawEllipse(r);
    p.setPen(QPen(kInk, 1.1));
    p.drawLine(r.center(), r.center() + QPointF(0, -r.height() * 0.32));
    p.drawLine(r.center(), r.center() + QPointF(r.width() * 0.25, 0));
}

// A head circle over a body that is the upper half of a 7-unit circle; drawChord angles are in
// sixteenths of a degree, so 180 * 16 is a half turn.
void Person(QPainter& p, QPointF at, QColor colour)
{
    p.setPen(QPen(colour.darker(150), 0.8));
    p.setBrush(colour);
    p.drawEllipse(QRectF(at.x() + 1.5, at.y(), 4, 4));
    p.drawChord(QRectF(at.x(), at.y() + 4.5, 7, 7), 0, 180 * 16);
}

void Folder(QPainter& p)
{
    p.setPen(QPen(QColor(150, 110, 20), 0.8));
    p.setBrush(QColor(240, 200, 80));
    QPainterPath path;
    path.moveTo(1, 3);
    path.lineTo(6, 3);
    path.lineTo(7.5, 4.5);
    path.lineTo(15, 4.5);
    path.lineTo(15, 13.5);
    path.lineTo(1, 13.5);
    path.closeSubpath();
    p.drawPath(path);
}

void Floppy(QPainter& p)
{
    p.setPen(QPen(QColor(20, 40, 90), 0.8));
    p.setBrush(QColor(60, 90, 170));
    p.drawRect(QRectF(1.5, 1.5, 13, 13));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4, 1.5, 8, 5));
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(QRectF(4, 9.5, 8, 5));
}

void Scissors(QPainter& p)
{
    p.setPen(QPen(kInk, 1.2));
    p.drawLine(QPointF(4, 1), QPointF(10.5, 11));
    p.drawLine(QPointF(12, 1), QPointF(5.5, 11));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(2, 10, 4.5, 4.5));
    p.drawEllipse(QRectF(9.5, 10, 4.5, 4.5));
}

void Clipboard(QPainter& p)
{
    p.setPen(QPen(QColor(110, 70, 20), 0.8));
    p.setBrush(QColor(190, 140, 70));
    p.drawRoundedRect(QRectF(2, 2, 11, 13), 1.5, 1.5);
    p.setBrush(QColor(170, 170, 170));
    p.drawRect(QRectF(5, 1, 5, 3));
    Page(p, QRectF(6.5, 6.5, 8, 8.5));
}

void Printer(QPainter& p)
{
    Page(p, QRectF(4, 1.5, 8, 6));
    p.setPen(QPen(kInk, 0.8));
    p.setBrush(QColor(190, 190, 200));
    p.drawRoundedRect(QRectF(1, 6.5, 14, 6), 1.5, 1.5);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4, 10.5, 8, 4));
}

void SplitWindow(QPainter& p)
{
    p.setPen(QPen(kInk, 0.8));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(1.5, 1.5, 13, 13));
    p.setBrush(QColor(90, 130, 200));
    p.drawRect(QRectF(1.5, 1.5, 13, 2.5));
    p.setBrush(QColor(220, 225, 235));
    p.drawRect(QRectF(1.5, 9, 13, 5.5));
    p.drawRect(QRectF(1.5, 4, 4, 5));
}

void Tree(QPainter& p)
{
    p.setPen(QPen(kInk, 0.8));
    p.drawLine(QPointF(4, 4), QPointF(4, 12));
    p.drawLine(QPointF(4, 8), QPointF(8, 8));
    p.drawLine(QPointF(4, 12), QPointF(8, 12));
    p.setBrush(QColor(240, 200, 80));
    p.drawRect(QRectF(1.5, 1.5, 5, 4));
    p.setBrush(QColor(90, 140, 210));
    p.drawRect(QRectF(8, 6, 6.5, 4));
    p.drawRect(QRectF(8, 10, 6.5, 4));
}

void List(QPainter& p)
{
    Grid(p, QColor(200, 210, 230));
    p.setPen(QPen(QColor(110, 110, 110), 0.6));
    p.drawLine(QPointF(1.5, 11.5), QPointF(14.5, 11.5));
}

void Pencil(QPainter& p)
{
    Page(p, QRectF(1.5, 1.5, 10, 13));
    p.setPen(QPen(QColor(150, 80, 10), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(14.5, 4), QPointF(7, 12));
}

void Gear(QPainter& p)
{
    Page(p, QRectF(1.5, 1.5, 10, 13));
    p.setPen(QPen(QColor(200, 110, 10), 1.8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(7, 10), QPointF(9.5, 13));
    p.drawLine(QPointF(9.5, 13), QPointF(15, 6));
}

void Block(QPainter& p)
{
    Triangle(p, QRectF(1, 2, 8, 12), QColor(40, 170, 60));
    p.setPen(QPen(QColor(20, 90, 30), 0.8));
    p.setBrush(QColor(40, 170, 60));
    p.drawRect(QRectF(10, 2, 4.5, 12));
}

// Maps command ids to drawings, several ids sharing one; an unlisted id returns an empty function,
// which the callers test before making an icon.
Draw CommandDrawing(int id)
{
    switch (id) {
    case ID_FILE_NEW:
        return [](QPainter& p) {
            Database(p);
            Plus(p, {12, 12});
        };
    case ID_FILE_OPEN:
        return Folder;
    case ID_FILE_SAVE:
        return Floppy;
    case ID_EDIT_CUT:
        return Scissors;
    case ID_EDIT_COPY:
    case ID_COPY_FROM_HISTORY:
        return [](QPainter& p) {
            Page(p, {1.5, 1.5, 8, 10});
            Page(p, {6.5, 4.5, 8, 10});
        };
    case ID_EDIT_PASTE:
    case ID_PASTE_TO_HISTORY:
        return Clipboard;
    case ID_SQL_RUN:
        return [](QPainter& p) {
            Triangle(p, {3, 2, 11, 12}, QColor(40, 170, 60));
        };
    case ID_EXECUTE_BLOCK:
        return Block;
    case ID_COMPILE_PLSQL:
        return Gear;
    case ID_SHOW_SESSIONS:
        return [](QPainter& p) {
            Person(p, {0.5, 2}, QColor(90, 140, 210));
            Person(p, {7.5, 4}, QColor(220, 150, 60));
        };
    case ID_TOGGLE_VIEW:
        return SplitWindow;
    case ID_FILE_PRINT:
        return Printer;
    case ID_HELP_TOPICS:
        return [](QPainter& p) {
            Circle(p, QColor(40, 100, 200), "?");
        };
    case ID_APP_ABOUT:
        return [](QPainter& p) {
            Circle(p, QColor(40, 100, 200), "i");
        };
    case ID_SHOW_HISTORY_BARS:
        return [](QPainter& p) {
            Clock(p, {1.5, 1.5, 13, 13});
        };
    // A small clock with a run triangle over its lower right.
    case ID_RUN_HISTORY_COMMAND:
        return [](QPainter& p) {
            Clock(p, {0.5, 0.5, 10, 10});
            Triangle(p, {8, 7, 7, 8}, QColor(40, 170, 60));
        };
    default:
        return {};
    }
}

// The same for bitmap resource ids; ids without names carry their meaning in the comment on each
// case, and an unlisted id returns an empty function.
Draw BitmapDrawing(int resource)
{
    switch (resource) {
    case IDB_SQL_EDITOR_CAPTION:
        return Pencil;
    case IDB_TABLE_PANE:
        return Tree;
    case IDB_OUTPUT_PANE:
        return List;
    case IDR_MAINFRAME:
        return [](QPainter& p) {
            Database(p);
        };
    case IDB_ABOUT:
        return [](QPainter& p) {
            Database(p);
            Triangle(p, {9, 8, 6, 7}, QColor(40, 170, 60));
        };
    case 135: // money
        return [](QPainter& p) {
            Badge(p, QColor(30, 140, 60), "$");
        };
    case 136: // date and time
        return [](QPainter& p) {
            Grid(p, QColor(210, 60, 50));
        };
    case 137: // integer
        return [](QPainter& p) {
            Badge(p, QColor(60, 90, 170), "#");
        };
    case 138: // unknown
        return [](QPainter& p) {
            Badge(p, QColor(140, 140, 140), "?");
        };
    case 139: // small integer
        return [](QPainter& p) {
            // The integer badge's mark at 7 pixels instead of 10, so the two types look alike but
            // differ in size.
            Badge(p, QColor(90, 120, 200), "#", 7);
        };
    case 141: // schema or owner
        return [](QPainter& p) {
            Person(p, {4.5, 2}, QColor(220, 150, 60));
        };
    case 142: // table
        return [](QPainter& p) {
            Grid(p, QColor(90, 140, 210));
        };
    case 143: // text
        return [](QPainter& p) {
            Badge(p, QColor(120, 80, 160), "T");
        };
    case 144: // character
        return [](QPainter& p) {
            Badge(p, QColor(40, 110, 190), "A");
        };
    case 155: // system table
        return [](QPainter& p) {
            Grid(p, QColor(200, 70, 60));
        };
    case 156: // view
        return [](QPainter& p) {
            Grid(p, QColor(80, 170, 90));
        };
    case 157: // temporary or other table
        return [](QPainter& p) {
            // The dashed outline sets this kind of table apart from the solid-outlined ones.
            Grid(p, QColor(170, 170, 170), true);
        };
    case 163: // float, bit
        return [](QPainter& p) {
            Badge(p, QColor(60, 150, 150), ".5", 8);
        };
    case 164: // binary
        return [](QPainter& p) {
            Badge(p, QColor(100, 100, 100), "01", 7);
        };
    case 174: // synonym
        return [](QPainter& p) {
            Badge(p, QColor(160, 110, 40), "=", 11);
        };
    case 176: // system view
        return [](QPainter& p) {
            Grid(p, QColor(200, 140, 60));
        };
    case 178: // time
        return [](QPainter& p) {
            Clock(p, {1.5, 1.5, 13, 13});
        };
    case 179: // timestamp
        return [](QPainter& p) {
            Grid(p, QColor(210, 60, 50));
            // A small clock laid over the lower right of the date and time grid.
            Clock(p, {7, 7, 8.5, 8.5});
        };
    case 182: // long binary
        return [](QPainter& p) {
            Badge(p, QColor(70, 70, 70), "LB", 7);
        };
    default:
        return {};
    }
}

} // namespace

QIcon CKivImages::CommandIcon(int id)
{
    const Draw draw = CommandDrawing(id);
    // A null QIcon for an id without a drawing, which callers can test with isNull.
    return draw ? MakeIcon(draw) : QIcon();
}

QIcon CKivImages::BitmapIcon(int resource)
{
    const Draw draw = BitmapDrawing(resource);
    return draw ? MakeIcon(draw) : QIcon();
}

// One icon per entry of kTreeImageBitmaps in its order, so an index into that list matches an
// index into the result; an entry with no drawing gives a null icon in its place.
std::vector<QIcon> CKivImages::TreeImages()
{
    std::vector<QIcon> images;
    images.reserve(kTreeImageBitmaps.size());
    for (int bitmap : kTreeImageBitmaps)
        images.push_back(BitmapIcon(bitmap));
    return images;
}
