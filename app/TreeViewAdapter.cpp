#include "app/TreeViewAdapter.h"

#include <QThread>
#include <QTreeWidget>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/MarkedItem.h"

namespace {

MarkedItem* Item(pembrask::TreeNode node) {
    return static_cast<MarkedItem*>(node);
}

}  // namespace

TreeViewAdapter::TreeViewAdapter(QTreeWidget* tree) : QObject(tree), tree_(tree) {}

TreeViewAdapter::~TreeViewAdapter() {
    qDeleteAll(pendingRoots_);
}

bool TreeViewAdapter::OnWindowThread() const {
    return QThread::currentThread() == thread();
}

template <typename Change>
void TreeViewAdapter::OnView(Change&& change) {
    if (OnWindowThread()) {
        change();
    } else {
        QMetaObject::invokeMethod(this, std::forward<Change>(change), Qt::QueuedConnection);
    }
}

void TreeViewAdapter::Clear() {
    qDeleteAll(pendingRoots_);
    pendingRoots_.clear();
    // A preparation that failed inside its bracket never closed it; the next one starts
    // from a tree that draws again.
    const bool reopen = updateDepth_ > 0;
    updateDepth_ = 0;
    OnView([this, reopen] {
        tree_->clear();
        if (reopen) tree_->setUpdatesEnabled(true);
    });
}

void TreeViewAdapter::BeginUpdate() {
    if (updateDepth_++ == 0 && OnWindowThread()) tree_->setUpdatesEnabled(false);
}

void TreeViewAdapter::EndUpdate() {
    if (updateDepth_ == 0) return;
    if (--updateDepth_ > 0) return;
    FlushRoots();
    OnView([this] { tree_->setUpdatesEnabled(true); });
}

pembrask::TreeNode TreeViewAdapter::AddFirstRoot(const std::string& text) {
    auto* item = new MarkedItem(QString::fromLatin1(text));
    if (updateDepth_ > 0 || !OnWindowThread()) {
        pendingRoots_.push_front(item);
    } else {
        tree_->insertTopLevelItem(0, item);
    }
    return item;
}

pembrask::TreeNode TreeViewAdapter::AddFirstChild(pembrask::TreeNode parent,
                                                  const std::string& text) {
    auto* item = new MarkedItem(QString::fromLatin1(text));
    Item(parent)->insertChild(0, item);
    return item;
}

void TreeViewAdapter::SetText(pembrask::TreeNode node, const std::string& text) {
    Item(node)->setText(0, QString::fromLatin1(text));
}

void TreeViewAdapter::AttachMark(pembrask::TreeNode node, pembrask::NodeMark* mark) {
    Item(node)->SetMark(mark);
}

void TreeViewAdapter::SortRoots() {
    // Roots already in the view join the held-back ones behind them, as they are shown.
    // Away from the window's thread only held-back roots exist: Clear came first.
    QTreeWidgetItem* root = tree_->invisibleRootItem();
    if (OnWindowThread() && root->childCount() > 0) {
        const QList<QTreeWidgetItem*> shown = root->takeChildren();
        pendingRoots_.insert(pendingRoots_.end(), shown.begin(), shown.end());
    }
    // Each caption is converted once, not once per comparison.
    std::vector<std::pair<std::string, QTreeWidgetItem*>> keyed;
    keyed.reserve(pendingRoots_.size());
    for (QTreeWidgetItem* item : pendingRoots_) {
        keyed.emplace_back(item->text(0).toLatin1().toStdString(), item);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return pembrask::WordSortLess(a.first, b.first);
    });
    for (size_t i = 0; i < keyed.size(); ++i) pendingRoots_[i] = keyed[i].second;
    if (updateDepth_ == 0) FlushRoots();
}

void TreeViewAdapter::FlushRoots() {
    if (pendingRoots_.empty()) return;
    const QList<QTreeWidgetItem*> roots(pendingRoots_.begin(), pendingRoots_.end());
    pendingRoots_.clear();
    OnView([this, roots] { tree_->insertTopLevelItems(0, roots); });
}

void TreeViewAdapter::RequestRepaint() {
    if (repaintPosted_.exchange(true)) return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the repaint, so that a state change made from now on asks
            // again and is not lost.
            repaintPosted_ = false;
            tree_->viewport()->update();
        },
        Qt::QueuedConnection);
}
