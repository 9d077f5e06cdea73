// The result tree in the window: building it through ResultTree, drawing by display state,
// the verdict written back while drawing, the status texts, marks freed once, in-place
// edits, and a real preparation filling it.

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QTreeWidget>
#include <thread>

#include "GuiTestSupport.h"
#include "app/MarkedItem.h"
#include "app/ProgramStart.h"
#include "app/TreeDrawDelegate.h"
#include "pipeline/HashInit.h"
#include "pipeline/MemoryTree.h"
#include "pipeline/ProbeTable.h"

using pembrask::NodeMark;
using pembrask::TreeNode;
using State = pembrask::DisplayState;
using Verdict = pembrask::Verdict;
using Reason = pembrask::Reason;

namespace {

// Counts its own destructions, so that a mark freed twice or never shows in the count.
class CountedObject : public pembrask::OwnedObject {
public:
    static int destroyed;
    ~CountedObject() override { ++destroyed; }
};
int CountedObject::destroyed = 0;

NodeMark* NewMark(State state = State::NotRun, Verdict verdict = Verdict::None,
                  Reason reason = Reason::None) {
    auto* mark = new NodeMark;
    mark->displayState = state;
    mark->verdict = verdict;
    mark->reason = reason;
    return mark;
}

// A window showing one gene "GENE (2)" with the probes "PROBE1" and "PROBE2", and a gene
// "BARE" without a mark.
struct SmallTree {
    TempStore temp;
    std::unique_ptr<TForm1> form1 = CreateForms(temp.settings, temp.Store());
    TreeNode gene = nullptr, probe1 = nullptr, probe2 = nullptr, bare = nullptr;
    NodeMark *geneMark = NewMark(), *probe1Mark = NewMark(), *probe2Mark = NewMark();

    SmallTree() {
        pembrask::ResultTree& tree = form1->Tree();
        tree.BeginUpdate();
        bare = tree.AddFirstRoot("BARE");
        gene = tree.AddFirstRoot("GENE");
        tree.AttachMark(gene, geneMark);
        tree.SortRoots();
        tree.SetText(gene, "GENE (2)");
        probe2 = tree.AddFirstChild(gene, "PROBE2");
        tree.AttachMark(probe2, probe2Mark);
        probe1 = tree.AddFirstChild(gene, "PROBE1");
        tree.AttachMark(probe1, probe1Mark);
        tree.EndUpdate();
        form1->TreeView1->expandAll();
        form1->show();
    }
    QTreeWidgetItem* Item(TreeNode node) const { return static_cast<MarkedItem*>(node); }
    QModelIndex Index(TreeNode node) const {
        QTreeWidgetItem* item = Item(node);
        QTreeWidgetItem* parent = item->parent();
        const QModelIndex parentIndex =
            parent
                ? form1->TreeView1->model()->index(form1->TreeView1->indexOfTopLevelItem(parent), 0)
                : QModelIndex();
        const int row =
            parent ? parent->indexOfChild(item) : form1->TreeView1->indexOfTopLevelItem(item);
        return form1->TreeView1->model()->index(row, 0, parentIndex);
    }
    // The caption's look as the tree's delegate makes it.
    QStyleOptionViewItem Look(TreeNode node) const {
        QStyleOptionViewItem option;
        option.initFrom(form1->TreeView1);
        option.widget = form1->TreeView1;
        auto* delegate = qobject_cast<TreeDrawDelegate*>(form1->TreeView1->itemDelegate());
        if (delegate) delegate->initStyleOption(&option, Index(node));
        return option;
    }
    // Draws the tree as the screen would and counts the pixels of one row that are close
    // to a colour.
    int PixelsNear(TreeNode node, QColor colour) const {
        QWidget* viewport = form1->TreeView1->viewport();
        const QImage image = viewport->grab().toImage();
        const QRect row = form1->TreeView1->visualItemRect(Item(node));
        int count = 0;
        for (int y = row.top(); y <= row.bottom(); ++y) {
            for (int x = row.left(); x <= row.right(); ++x) {
                const QColor pixel =
                    image.pixelColor(x * image.devicePixelRatio(), y * image.devicePixelRatio());
                if (qAbs(pixel.red() - colour.red()) < 40 &&
                    qAbs(pixel.green() - colour.green()) < 40 &&
                    qAbs(pixel.blue() - colour.blue()) < 40) {
                    ++count;
                }
            }
        }
        return count;
    }
    QString Panel1() const { return form1->StatusPanel1->text(); }
};

}  // namespace

class ResultTreeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void buildsRootsSortedWithChildrenFirstAdded();
    void captionStyleFollowsTheDisplayState_data();
    void captionStyleFollowsTheDisplayState();
    void drawingWritesTheVerdictBack();
    void selectedNodeShowsItsStatus_data();
    void selectedNodeShowsItsStatus();
    void statusFollowsTheSelectedNodeWhenRepaintedFromAWorker();
    void nodeWithoutMarkLeavesEverythingAlone();
    void marksAreFreedExactlyOnce();
    void editingACaptionChangesNothingElse();
    void preparationFillsTheTree();
};

void ResultTreeTest::buildsRootsSortedWithChildrenFirstAdded() {
    // The same calls on the window's tree and on the in-memory one give the same tree,
    // inside an update bracket and outside it.
    for (bool bracket : {true, false}) {
        TempStore temp;
        auto form1 = CreateForms(temp.settings, temp.Store());
        pembrask::MemoryTree memory;
        for (pembrask::ResultTree* tree :
             {&form1->Tree(), static_cast<pembrask::ResultTree*>(&memory)}) {
            if (bracket) tree->BeginUpdate();
            for (const char* name :
                 {"beta", "Alpha", "alpha", "al-pha", "_x", "9z", "gamma10", "gamma2"}) {
                TreeNode root = tree->AddFirstRoot(name);
                tree->AddFirstChild(root, std::string(name) + ".b");
                tree->AddFirstChild(root, std::string(name) + ".a");
            }
            tree->SortRoots();
            if (bracket) tree->EndUpdate();
        }
        QStringList window, expected;
        for (int i = 0; i < form1->TreeView1->topLevelItemCount(); ++i) {
            QTreeWidgetItem* root = form1->TreeView1->topLevelItem(i);
            window << root->text(0);
            for (int j = 0; j < root->childCount(); ++j) window << root->child(j)->text(0);
        }
        for (const auto* root : memory.Roots()) {
            expected << QString::fromStdString(root->text);
            for (const auto* child : root->children)
                expected << QString::fromStdString(child->text);
        }
        QCOMPARE(window, expected);
        QCOMPARE(form1->TreeView1->topLevelItem(0)->text(0), QStringLiteral("_x"));
        QCOMPARE(form1->TreeView1->topLevelItem(0)->child(0)->text(0), QStringLiteral("_x.a"));
    }
}

void ResultTreeTest::captionStyleFollowsTheDisplayState_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<QColor>("colour");  // invalid: the tree's own colours
    QTest::addColumn<bool>("bold");
    QTest::addRow("not run") << int(State::NotRun) << QColor() << false;
    QTest::addRow("running") << int(State::Running) << QColor(0, 0, 255) << false;
    QTest::addRow("failed") << int(State::Failed) << QColor(255, 0, 0) << false;
    QTest::addRow("passed") << int(State::Passed) << QColor(0, 128, 0) << true;
    QTest::addRow("unknown") << 9 << QColor() << false;
}

void ResultTreeTest::captionStyleFollowsTheDisplayState() {
    QFETCH(int, state);
    QFETCH(QColor, colour);
    QFETCH(bool, bold);
    SmallTree small;
    small.probe1Mark->displayState = static_cast<State>(state);
    for (bool selected : {false, true}) {
        small.form1->TreeView1->setCurrentItem(selected ? small.Item(small.probe1)
                                                        : small.Item(small.bare));
        const QStyleOptionViewItem look = small.Look(small.probe1);
        const QPalette& own = small.form1->TreeView1->palette();
        QCOMPARE(look.font.bold(), bold);
        QCOMPARE(look.palette.color(QPalette::Text),
                 colour.isValid() ? colour : own.color(QPalette::Text));
        // Selected, a node that has run keeps its colour; one that has not takes the
        // selection's.
        QCOMPARE(look.palette.color(QPalette::HighlightedText),
                 colour.isValid() ? colour : own.color(QPalette::HighlightedText));
    }
    // And the screen shows it: the coloured row has pixels of its colour, its neighbour none.
    small.form1->TreeView1->setCurrentItem(small.Item(small.bare));
    if (colour.isValid()) {
        QVERIFY(small.PixelsNear(small.probe1, colour) > 0);
        QCOMPARE(small.PixelsNear(small.probe2, colour), 0);
    }
}

void ResultTreeTest::drawingWritesTheVerdictBack() {
    SmallTree small;
    small.geneMark->displayState = State::Failed;
    small.probe1Mark->displayState = State::Failed;
    small.probe1Mark->verdict = Verdict::FailedSensitivity;
    small.probe2Mark->displayState = State::Running;
    small.probe2Mark->verdict = Verdict::FailedSpecificity;
    // Nothing is written before the tree is drawn.
    QCOMPARE(int(small.geneMark->verdict.load()), int(Verdict::None));
    small.form1->TreeView1->viewport()->grab();
    QCOMPARE(int(small.geneMark->verdict.load()), int(Verdict::Failed));  // failed gene
    QCOMPARE(int(small.probe1Mark->verdict.load()),
             int(Verdict::FailedSensitivity));  // failed probe
    QCOMPARE(int(small.probe2Mark->verdict.load()), int(Verdict::FailedSpecificity));  // running

    small.geneMark->displayState = State::Passed;
    small.probe1Mark->displayState = State::Passed;
    small.form1->TreeView1->viewport()->grab();
    QCOMPARE(int(small.geneMark->verdict.load()), int(Verdict::Passed));
    QCOMPARE(int(small.probe1Mark->verdict.load()), int(Verdict::Passed));
    QCOMPARE(int(small.probe2Mark->verdict.load()), int(Verdict::FailedSpecificity));
}

void ResultTreeTest::selectedNodeShowsItsStatus_data() {
    QTest::addColumn<int>("verdict");
    QTest::addColumn<int>("reason");
    QTest::addColumn<QString>("text");
    const QString specificity = QStringLiteral("Failed Specificity: ");
    const QString sens = QStringLiteral("Failed Sensitivity: ");
    QTest::addRow("specificity condition") << 0 << 0 << specificity + QStringLiteral("Condition");
    QTest::addRow("specificity score") << 0 << 1 << specificity + QStringLiteral("Score");
    QTest::addRow("specificity length") << 0 << 2 << specificity + QStringLiteral("Length");
    QTest::addRow("specificity none") << 0 << 3 << specificity;
    QTest::addRow("sensitivity condition") << 1 << 0 << sens + QStringLiteral("Condition");
    QTest::addRow("sensitivity score") << 1 << 1 << sens + QStringLiteral("Score");
    QTest::addRow("sensitivity length") << 1 << 2 << sens + QStringLiteral("Length");
    QTest::addRow("sensitivity none") << 1 << 3 << sens;
    QTest::addRow("passed") << 2 << 1 << QStringLiteral("Passed");
    QTest::addRow("failed") << 3 << 0 << QStringLiteral("Failed");
    QTest::addRow("none") << 4 << 2 << QString();
}

void ResultTreeTest::selectedNodeShowsItsStatus() {
    QFETCH(int, verdict);
    QFETCH(int, reason);
    QFETCH(QString, text);
    SmallTree small;
    small.form1->StatusPanel0->setText(QStringLiteral("Passed: 4 Failed: 2"));
    small.form1->StatusPanel1->setText(QStringLiteral("before"));
    small.probe2Mark->verdict = static_cast<Verdict>(verdict);
    small.probe2Mark->reason = static_cast<Reason>(reason);
    small.form1->TreeView1->setCurrentItem(small.Item(small.probe2));
    QCOMPARE(small.Panel1(), text);
    QCOMPARE(small.form1->StatusPanel0->text(), QStringLiteral("Passed: 4 Failed: 2"));
}

void ResultTreeTest::statusFollowsTheSelectedNodeWhenRepaintedFromAWorker() {
    SmallTree small;
    QVERIFY(QTest::qWaitForWindowExposed(small.form1.get()));
    small.form1->TreeView1->setCurrentItem(small.Item(small.gene));
    QCOMPARE(small.Panel1(), QString());
    // A job ends: its thread changes the states and asks for repaints, many at once.
    std::thread job([&] {
        small.probe1Mark->displayState = State::Passed;
        small.geneMark->displayState = State::Passed;
        for (int i = 0; i < 100; ++i) small.form1->Tree().RequestRepaint();
    });
    job.join();
    // The gene is drawn green and bold, gets "Passed" while being drawn, and the panel
    // follows without the selection changing.
    QTRY_COMPARE(small.Panel1(), QStringLiteral("Passed"));
    QCOMPARE(int(small.geneMark->verdict.load()), int(Verdict::Passed));
}

void ResultTreeTest::nodeWithoutMarkLeavesEverythingAlone() {
    SmallTree small;
    small.form1->TreeView1->setCurrentItem(small.Item(small.probe1));
    small.probe1Mark->verdict = Verdict::Failed;
    small.form1->TreeView1->setCurrentItem(small.Item(small.probe2));
    small.form1->StatusPanel1->setText(QStringLiteral("Failed"));
    small.form1->TreeView1->setCurrentItem(small.Item(small.bare));
    small.form1->TreeView1->viewport()->grab();
    QCOMPARE(small.Panel1(), QStringLiteral("Failed"));
    const QStyleOptionViewItem look = small.Look(small.bare);
    QVERIFY(!look.font.bold());
    QCOMPARE(look.palette.color(QPalette::Text),
             small.form1->TreeView1->palette().color(QPalette::Text));
}

void ResultTreeTest::marksAreFreedExactlyOnce() {
    CountedObject::destroyed = 0;
    {
        SmallTree small;
        for (NodeMark* mark : {small.geneMark, small.probe1Mark, small.probe2Mark}) {
            mark->ownedObject = std::make_unique<CountedObject>();
        }
        small.form1->TreeView1->setCurrentItem(small.Item(small.probe1));
        small.form1->Tree().Clear();
        QCOMPARE(CountedObject::destroyed, 3);
        QCOMPARE(small.form1->TreeView1->topLevelItemCount(), 0);

        // What is left at the window's end goes with it, held-back roots included.
        pembrask::ResultTree& tree = small.form1->Tree();
        TreeNode shown = tree.AddFirstRoot("SHOWN");
        tree.AttachMark(shown, NewMark());
        static_cast<MarkedItem*>(shown)->Mark()->ownedObject = std::make_unique<CountedObject>();
        tree.BeginUpdate();
        TreeNode held = tree.AddFirstRoot("HELD");
        tree.AttachMark(held, NewMark());
        static_cast<MarkedItem*>(held)->Mark()->ownedObject = std::make_unique<CountedObject>();
        // A second mark on the same node replaces the first, which goes at once.
        NodeMark* replaced = NewMark();
        replaced->ownedObject = std::make_unique<CountedObject>();
        TreeNode probe = tree.AddFirstChild(held, "PROBE");
        tree.AttachMark(probe, replaced);
        tree.AttachMark(probe, NewMark());
        QCOMPARE(CountedObject::destroyed, 4);
    }
    QCOMPARE(CountedObject::destroyed, 6);
}

void ResultTreeTest::editingACaptionChangesNothingElse() {
    SmallTree small;
    QVERIFY(QTest::qWaitForWindowExposed(small.form1.get()));
    small.probe1Mark->displayState = State::Failed;
    small.probe1Mark->verdict = Verdict::FailedSpecificity;
    small.probe1Mark->reason = Reason::Length;
    small.form1->StatusPanel0->setText(QStringLiteral("Passed: 0 Failed: 1"));
    QTreeWidgetItem* item = small.Item(small.probe1);
    small.form1->TreeView1->setCurrentItem(item);
    const QString panel1 = small.Panel1();

    small.form1->TreeView1->editItem(item);
    auto* editor = small.form1->TreeView1->viewport()->findChild<QLineEdit*>();
    QVERIFY(editor);
    editor->setText(QStringLiteral("my note"));
    QTest::keyClick(editor, Qt::Key_Return);

    QTRY_COMPARE(item->text(0), QStringLiteral("my note"));
    QCOMPARE(static_cast<MarkedItem*>(item)->Mark(), small.probe1Mark);
    QCOMPARE(int(small.probe1Mark->displayState.load()), int(State::Failed));
    QCOMPARE(int(small.probe1Mark->verdict.load()), int(Verdict::FailedSpecificity));
    QCOMPARE(int(small.probe1Mark->reason.load()), int(Reason::Length));
    QCOMPARE(small.Item(small.probe2)->text(0), QStringLiteral("PROBE2"));
    QCOMPARE(small.Item(small.gene)->text(0), QStringLiteral("GENE (2)"));
    QCOMPARE(small.Panel1(), panel1);
    QCOMPARE(small.form1->StatusPanel0->text(), QStringLiteral("Passed: 0 Failed: 1"));
}

void ResultTreeTest::preparationFillsTheTree() {
    TempStore temp;
    const QDir dir(temp.Dir());
    QFile table(dir.filePath(QStringLiteral("probes.txt")));
    QVERIFY(table.open(QIODevice::WriteOnly));
    // Header; then gene in field 2 and sequence in field 4, in mixed case, with a repeated
    // probe, a skipped "***" probe and a short line.
    table.write(
        "Id\tGene\tStart\tSequence\tTm\r\n"
        "1\tbeta\t10\tacgtacgt\t60\r\n"
        "2\tAlpha\t20\tGGGGCCCC\t61\r\n"
        "3\talpha-1\t30\tTTTTAAAA\t62\r\n"
        "4\talpha\t40\tccccgggg\t63\r\n"
        "5\tgamma10\t50\tAC***GT\t64\r\n"
        "6\tgamma2\t60\tACGTTGCA\t65\r\n"
        "7\tbeta\t70\tACGTACGT\t66\r\n"
        "8\tshort\r\n"
        "9\tALPHA\t80\tAAAACCCC\t67\r\n");
    table.close();
    temp.settings.InputFilename = dir.filePath(QStringLiteral("probes.txt")).toStdString();
    temp.settings.OutputFilename = dir.filePath(QStringLiteral("passed.txt")).toStdString();
    temp.settings.FailedFilename = dir.filePath(QStringLiteral("failed.txt")).toStdString();
    // A blastall and a database for the checks before a run; nothing is searched here.
    QVERIFY(dir.mkpath(QStringLiteral("db")));
    QFile program(dir.filePath(QStringLiteral("blastall")));
    QVERIFY(program.open(QIODevice::WriteOnly));
    program.write("#!/bin/sh\n");
    program.close();
    program.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    QFile database(dir.filePath(QStringLiteral("db/N315.nin")));
    QVERIFY(database.open(QIODevice::WriteOnly));
    database.close();
    temp.settings.BlastLocation = dir.filePath(QStringLiteral("blastall")).toStdString();
    temp.settings.BlastDataLib = dir.filePath(QStringLiteral("db/N315")).toStdString();
    const pembrask::RunSettings settings = temp.settings;
    auto form1 = CreateForms(temp.settings, temp.Store());
    temp.settings = settings;
    form1->show();

    // Prepared away from the window's thread, as a run prepares. The short line is named in a
    // warning box.
    ModalWatcher watcher;
    pembrask::GeneTable genes;
    pembrask::PreparedRun run;
    std::thread preparation([&] {
        pembrask::PrepareRun(temp.settings, genes, form1->Tree(), form1->Presenter(), run);
    });
    preparation.join();

    QTRY_COMPARE(form1->TreeView1->topLevelItemCount(), 4);
    QStringList roots;
    for (int i = 0; i < form1->TreeView1->topLevelItemCount(); ++i) {
        roots << form1->TreeView1->topLevelItem(i)->text(0);
    }
    QCOMPARE(roots, QStringList({QStringLiteral("ALPHA (3)"), QStringLiteral("ALPHA-1 (1)"),
                                 QStringLiteral("BETA (1)"), QStringLiteral("GAMMA2 (1)")}));
    QTreeWidgetItem* alpha = form1->TreeView1->topLevelItem(0);
    QStringList probes;
    for (int j = 0; j < alpha->childCount(); ++j) probes << alpha->child(j)->text(0);
    QCOMPARE(probes, QStringList({QStringLiteral("GGGGCCCC"), QStringLiteral("CCCCGGGG"),
                                  QStringLiteral("AAAACCCC")}));
    // Every node carries its own mark, not yet run.
    QVERIFY(MarkedItem::MarkOf(alpha) != nullptr);
    QVERIFY(MarkedItem::MarkOf(alpha->child(2)) != nullptr);
    QVERIFY(MarkedItem::MarkOf(alpha) != MarkedItem::MarkOf(alpha->child(0)));
    QCOMPARE(int(MarkedItem::MarkOf(alpha->child(1))->displayState.load()), int(State::NotRun));
    // The labels and the bar are gone.
    QVERIFY(form1->Label3->isHidden());
    QVERIFY(form1->Label4->isHidden());
    QVERIFY(form1->ProgressBar1->isHidden());
    QCOMPARE(genes.QueueCount(), 4);
    QTRY_COMPARE(watcher.Boxes().size(), 1);
    QVERIFY(watcher.Boxes().first().text.contains(
        QStringLiteral("line 9: skipped: fewer than four fields")));
}

QTEST_MAIN(ResultTreeTest)
#include "ResultTreeTest.moc"
