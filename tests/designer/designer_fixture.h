// A designer window on the sales listing, with its questions answered by script and helpers that
// drive it with the mouse and the keyboard as a user would.
#pragma once

#include "design_scene.h"
#include "designer_window.h"
#include "listing.h"
#include "property_panel.h"
#include "template_file.h"

#include <QGraphicsView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>
#include <deque>
#include <gtest/gtest.h>

namespace quelvar::report::testing {

// Stands in for the designer's dialogs. Each answer comes from a field the test sets beforehand,
// and what was asked or reported is recorded for later checks.
struct ScriptedQuestions : DesignerQuestions {
    // These answer unsaved-changes questions in first-in, first-out order. Tests put one answer
    // here before each close that is expected to ask.
    std::deque<Unsaved> unsaved;
    QString saveName;
    QString openName;
    QStringList errors;
    std::optional<QColor> colorAnswer;
    QStringList colorTitles;
    // Counts the unsaved-changes questions asked, which lets tests tell whether a close asked at
    // all.
    int asked = 0;
    Unsaved unsavedChanges(QWidget*, const QString&) override
    {
        ++asked;
        Unsaved answer = unsaved.front();
        unsaved.pop_front();
        return answer;
    }
    QString openFileName(QWidget*, const QString&) override { return openName; }
    QString saveFileName(QWidget*, const QString&) override { return saveName; }
    std::optional<QColor> color(QWidget*, const QColor&, const QString& title) override
    {
        // Titles are kept so tests can see which colour was asked for. The answer is whatever
        // `colorAnswer` holds at that moment.
        colorTitles << title;
        return colorAnswer;
    }
    // Errors are collected instead of shown. Tests compare the count before and after an action.
    void error(QWidget*, const QString& text) override { errors << text; }
};

class DesignerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test works in its own temporary folder and starts from the sales listing saved
        // there as a template.
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("ventasvendgr.fr3");
        open(salesListing());
    }

    /// Saves `definition` as the template and opens a new designer window on it.
    void open(const ReportDefinition& definition)
    {
        // The previous window is destroyed before the template file and `component` are replaced.
        window.reset();
        saveTemplate(definition, path);
        component.loadFromFile(path);
        // `original` is what the file loaded, not the definition passed in, so later comparisons
        // hold against the result of a save and load.
        original = component.definition;
        context.questions = &questions;
        window = std::make_unique<DesignerWindow>(component, context);
        window->show();
    }

    // Searches page by page and band by band. A band name is checked before the objects inside
    // that band, and the first match wins. A band gets object index -1. An unknown name records a
    // failure and returns a default reference.
    ObjectRef refOf(const QString& name) const
    {
        const auto& pages = window->document().definition().pages;
        for (int p = 0; p < int(pages.size()); ++p) {
            const auto& bands = pages[p].bands;
            for (int b = 0; b < int(bands.size()); ++b) {
                if (bands[b].name == name)
                    return { p, b, -1 };
                for (int o = 0; o < int(bands[b].objects.size()); ++o)
                    if (bands[b].objects[o].name == name)
                        return { p, b, o };
            }
        }
        ADD_FAILURE() << "no " << name.toStdString();
        return {};
    }
    // `object` and `band` dereference the document's lookup directly, so an unknown name is caught
    // only by `refOf`'s recorded failure.
    const ReportObject& object(const QString& name) const { return *window->document().object(refOf(name)); }
    const Band& band(const QString& name) const { return *window->document().band(refOf(name)); }
    const ReportDefinition& definition() const { return window->document().definition(); }
    QUndoStack& undo() { return window->document().undoStack(); }

    // Reads the template file into a separate component, leaving `component` and the window's
    // document as they are.
    ReportDefinition reloaded() const
    {
        ReportComponent again;
        again.loadFromFile(path);
        return again.definition;
    }

    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        // Only a key press is sent, and it goes straight to the scene rather than through the
        // view.
        QCoreApplication::sendEvent(&window->scene(), &press);
    }

    /// Where a point given in report units from the top-left corner of a band or an object lies
    /// on the surface.
    QPointF scenePoint(const QString& name, QPointF offset = {}) const
    {
        const ObjectRef ref = refOf(name);
        // The band's origin on the surface is the base point. For an object, its left and top
        // within the band are added.
        QPointF origin = window->scene().bandOrigin({ ref.page, ref.band, -1 });
        if (!ref.isBand())
            origin += QPointF(object(name).left, object(name).top);
        return origin + offset;
    }

    /// Presses the left button at `from`, moves to `to` and lets go, all in surface coordinates.
    void drag(QPointF from, QPointF to, Qt::KeyboardModifiers modifiers = {})
    {
        QGraphicsView& view = window->view();
        const QPoint start = view.mapFromScene(from);
        const QPoint end = view.mapFromScene(to);
        QTest::mousePress(view.viewport(), Qt::LeftButton, modifiers, start);
        // Sends two moves, one halfway and one at the end, with the left button held throughout,
        // so the scene sees a drag in progress before the release.
        for (const QPoint& at : { start + (end - start) / 2, end }) {
            QMouseEvent move(QEvent::MouseMove, at, view.viewport()->mapToGlobal(at), Qt::NoButton,
                Qt::LeftButton, modifiers);
            QCoreApplication::sendEvent(view.viewport(), &move);
        }
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, modifiers, end);
    }

    /// The window's control of type W with this accessible name.
    template <class W> W* control(const QString& name) const
    {
        // Returns the first child with that accessible name in `findChildren` order.
        for (W* widget : window->findChildren<W*>())
            if (widget->accessibleName() == name)
                return widget;
        ADD_FAILURE() << "no control " << name.toStdString();
        return nullptr;
    }

    // Members are destroyed in reverse order, so `window` goes first, before the context,
    // questions and component it was built on.
    QTemporaryDir dir;
    QString path;
    ReportComponent component;
    ReportDefinition original;
    ScriptedQuestions questions;
    DesignerContext context;
    std::unique_ptr<DesignerWindow> window;
};

} // namespace quelvar::report::testing
