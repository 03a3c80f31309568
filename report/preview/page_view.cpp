/*
 * Shows a report's pages stacked vertically in a scroll area, centred and separated by a fixed
 * pixel gap. Layout is kept as cumulative page tops in report units, so a zoom change only
 * rescales them. Painting visits only the pages that meet the exposed area and draws each from a
 * cache of up to 12 pixmaps. While the report is still being prepared, addPages appends new pages
 * and relayout resizes the scroll bars; the current page is the one under a line a third of the
 * way down.
 */
#include "page_view.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace quelvar::report {

namespace {
    constexpr int kGap = 12; // pixels around and between pages
    constexpr double kMinZoom = 0.1;
    constexpr double kMaxZoom = 8.0;
}

PageView::PageView(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Páginas del reporte"));
}

void PageView::setReport(const PreparedReport* report)
{
    m_report = report;
    m_pixmaps.clear();
    m_pagesPainted = 0;
    m_highlightPage = -1;
    // A single entry, the end of no pages, which addPages pops and extends.
    m_tops.assign(1, 0.0);
    m_maxWidth = 0;
    m_current = -1;
    addPages();
    relayout();
    verticalScrollBar()->setValue(0);
    updateCurrent();
}

void PageView::updatePages()
{
    addPages();
    relayout();
    updateCurrent();
}

void PageView::addPages()
{
    const int count = m_report ? m_report->pageCount() : 0;
    // The end of the last page laid out is the top of the next.
    double top = m_tops.back();
    // The end entry is popped and pushed back after the new pages: tops {0, 1056} and a report
    // grown to 3 pages of 1056 units become {0, 1056, 2112, 3168}.
    m_tops.pop_back();
    m_tops.reserve(std::size_t(count) + 1);
    for (int i = int(m_tops.size()); i < count; ++i) {
        const QSizeF size = m_report->pageSize(i);
        m_tops.push_back(top);
        top += size.height();
        m_maxWidth = std::max(m_maxWidth, size.width());
    }
    m_tops.push_back(top);
    const bool finished = !m_report || m_report->finished();
    // When the report becomes finished the cached pixmaps are dropped, since they may show a page
    // total counted while pages were still coming.
    if (finished && !m_finished)
        m_pixmaps.clear();
    m_finished = finished;
}

double PageView::scale() const { return m_zoom * logicalDpiY() / 96.0; }

void PageView::setZoom(double factor)
{
    m_mode = ZoomMode::Percent;
    // Out-of-range factors are clamped first, e.g. 0.05 becomes 0.1, and an unchanged factor does
    // nothing more.
    factor = std::clamp(factor, kMinZoom, kMaxZoom);
    if (factor == m_zoom)
        return;
    // The page current before the change is scrolled back to once the layout is rescaled; -1
    // without pages becomes 0.
    const int keep = std::max(m_current, 0);
    m_zoom = factor;
    m_pixmaps.clear();
    relayout();
    goToPage(keep);
    Q_EMIT zoomChanged(m_zoom);
}

void PageView::setZoomMode(ZoomMode mode)
{
    if (mode == ZoomMode::Percent) {
        m_mode = mode;
        return;
    }
    const int page = std::max(m_current, 0);
    // Fits the current page, or an 816 by 1056 unit page when there are none, into the viewport
    // less the gaps: a 1000 by 800 viewport gives 976 by 776, width fit 976/816 ≈ 1.20, whole page
    // min(1.20, 776/1056) ≈ 0.73 at 96 dpi.
    const QSizeF size = m_report && m_report->pageCount() > 0 ? m_report->pageSize(page) : QSizeF(816, 1056);
    const double dpi = logicalDpiY() / 96.0;
    const QSize area = viewport()->size() - QSize(2 * kGap, 2 * kGap);
    double factor = area.width() / (size.width() * dpi);
    if (mode == ZoomMode::WholePage)
        factor = std::min(factor, area.height() / (size.height() * dpi));
    setZoom(factor);
    // Set after setZoom, which switches the mode to Percent.
    m_mode = mode;
}

void PageView::relayout()
{
    const double s = scale();
    const int count = int(m_tops.size()) - 1;
    // Content height adds one gap above each page and one below the last: 3 pages of 1056 units at
    // scale 1 give 3168 + 4 × 12 = 3216 pixels.
    const double height = count > 0 ? m_tops.back() * s + (count + 1) * kGap : 0;
    // The page file may hold millions of pixels of pages; a scroll bar counts in int.
    verticalScrollBar()->setRange(
        0, int(std::min<double>(std::max(0.0, height - viewport()->height()), INT_MAX)));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(40);
    const int width = int(std::ceil(m_maxWidth * s)) + 2 * kGap;
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    viewport()->update();
}

QRect PageView::pageRect(int index) const
{
    const double s = scale();
    const QSizeF size = m_report->pageSize(index);
    const int w = int(std::lround(size.width() * s));
    const int h = int(std::lround(size.height() * s));
    // Pages are centred in the wider of the viewport and the widest page plus its side gaps, so
    // narrow pages line up under wide ones.
    const int contentWidth = std::max(viewport()->width(), int(std::ceil(m_maxWidth * s)) + 2 * kGap);
    // Each page is pushed down by one gap for itself and one for every page above it.
    const int y = int(std::lround(m_tops[std::size_t(index)] * s)) + (index + 1) * kGap;
    return { (contentWidth - w) / 2, y, w, h };
}

int PageView::pageAt(int y) const
{
    const int count = int(m_tops.size()) - 1;
    if (count <= 0)
        return -1;
    // Pages are found by their top: binary search over the tops, scaled with the gaps.
    int lo = 0, hi = count - 1;
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        // Finds the last page whose top, less the gap above it, is at or above y, so a point in a
        // gap belongs to the page below it and points above the first page give 0.
        if (pageRect(mid).top() - kGap <= y)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

void PageView::goToPage(int index)
{
    if (!m_report || m_report->pageCount() == 0)
        return;
    index = std::clamp(index, 0, m_report->pageCount() - 1);
    verticalScrollBar()->setValue(pageRect(index).top() - kGap);
    // Reset so that currentPageChanged is emitted even when the page stays the same, and listeners
    // show it again.
    m_current = -1;
    updateCurrent();
}

void PageView::highlight(int index, const QRectF& box)
{
    m_highlightPage = box.isEmpty() ? -1 : index;
    m_highlightBox = box;
    if (m_highlightPage >= 0) {
        const QRect page = pageRect(index);
        const double s = scale();
        const QRect hit(page.left() + int(box.left() * s), page.top() + int(box.top() * s),
            int(box.width() * s), int(box.height() * s));
        const int top = verticalScrollBar()->value();
        const int line = viewport()->height() / 3; // where the view reads its current page
        if (hit.top() < top || hit.bottom() > top + viewport()->height() || pageAt(top + line) != index)
            // Onto that line, so that the page named as current is the page of the hit.
            verticalScrollBar()->setValue(hit.center().y() - line);
        const int left = horizontalScrollBar()->value();
        if (hit.left() < left || hit.right() > left + viewport()->width())
            horizontalScrollBar()->setValue(hit.center().x() - viewport()->width() / 2);
    }
    updateCurrent();
    viewport()->update();
}

void PageView::updateCurrent()
{
    const int page = pageAt(verticalScrollBar()->value() + viewport()->height() / 3);
    if (page != m_current) {
        m_current = page;
        Q_EMIT currentPageChanged(page);
    }
}

QPixmap PageView::pagePixmap(int index, QSize size)
{
    // A cached pixmap is reused only at the requested size, so a page shown at a new size is
    // painted afresh.
    if (QPixmap* cached = m_pixmaps.object(index); cached && cached->deviceIndependentSize().toSize() == size)
        return *cached;
    const qreal ratio = devicePixelRatioF();
    // Allocated in device pixels and tagged with the ratio, so it is drawn at `size` logical
    // pixels yet stays sharp on high-density screens.
    auto* pixmap = new QPixmap(size * ratio);
    pixmap->setDevicePixelRatio(ratio);
    pixmap->fill(Qt::white);
    QPainter painter(pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    m_painter.paint(painter, m_report->page(index), QRectF(QPointF(0, 0), QSizeF(size)));
    painter.end();
    ++m_pagesPainted;
    // The copy is taken before insert(), because from then on the cache owns the pixmap and may
    // delete it.
    const QPixmap result = *pixmap;
    m_pixmaps.insert(index, pixmap);
    return result;
}

void PageView::paintEvent(QPaintEvent* event)
{
    paintPages(event->rect());
    Q_EMIT painted();
}

void PageView::paintPages(const QRect& area)
{
    QPainter painter(viewport());
    if (!m_report || m_report->pageCount() == 0)
        return;
    const QPoint offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const QRect visible = area.translated(offset);
    const double s = scale();
    // Starts at the page under the top of the exposed area and stops at the first page that begins
    // below its bottom.
    for (int i = pageAt(visible.top()); i >= 0 && i < m_report->pageCount(); ++i) {
        const QRect rect = pageRect(i);
        if (rect.top() > visible.bottom())
            break;
        if (!rect.intersects(visible))
            continue;
        const QRect target = rect.translated(-offset);
        // A translucent shadow 3 pixels down and right, drawn before the page so the page covers
        // all but its edge.
        painter.fillRect(target.translated(3, 3), QColor(0, 0, 0, 60));
        painter.drawPixmap(target.topLeft(), pagePixmap(i, rect.size()));
        painter.setPen(QColor(90, 90, 90));
        painter.drawRect(target.adjusted(0, 0, -1, -1));
        if (i == m_highlightPage) {
            const QRectF hit(target.left() + m_highlightBox.left() * s,
                target.top() + m_highlightBox.top() * s, m_highlightBox.width() * s,
                m_highlightBox.height() * s);
            painter.fillRect(hit, QColor(255, 200, 0, 110));
            painter.setPen(QPen(QColor(220, 120, 0), 1.5));
            painter.drawRect(hit);
        }
    }
}

void PageView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (m_mode != ZoomMode::Percent)
        setZoomMode(m_mode);
    relayout();
    updateCurrent();
}

// Page positions are computed from the scroll values at paint time, so the whole viewport is
// repainted instead of scrolled.
void PageView::scrollContentsBy(int, int)
{
    viewport()->update();
    updateCurrent();
}

void PageView::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // Ctrl with the wheel zooms by 10% per step, in or out by the sign of the vertical delta,
        // and so leaves any fit mode.
        setZoom(m_zoom * (event->angleDelta().y() > 0 ? 1.1 : 1 / 1.1));
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

} // namespace quelvar::report
