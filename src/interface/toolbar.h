#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include "app/app_model.h"
#include "interface/filter_panel.h"
#include "interface/shelf.h"
#include "transfer/transfer_session.h"

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;

namespace korvis::ui {

class BarButton;
class NativeDialogs;
class PopupPanel;
class RootView;

// The bar at the top of the window. It has no state of its own: the root view rebuilds it from
// the browsing state and the model, and its controls change that state or run the model's
// operations.
class Toolbar : public QWidget
{
    Q_OBJECT

public:
    Toolbar(RootView &root, NativeDialogs &dialogs, QWidget *parent = nullptr);

    void rebuild();

    // Exports the export scope, asking for a folder first when none is stored or the stored
    // one is gone. A cancelled choice ends it quietly.
    void exportNow();
    // Opens the send sheet with the export scope.
    void sendToPhone();
    void openSettings();
    void openActivityLog();
    // Opens the backup sheet on the standard folders and `folder`, with `device` selected.
    void openBackup(const std::optional<QString> &folder = std::nullopt,
                    const QString &device = QString());
    // How the send sheet starts its sessions; tests give their own.
    void setSessionStarter(TransferSessionStarter startSession)
    {
        m_startSession = std::move(startSession);
    }

    // (Bank, count) over the lens scope, by count, ties in catalog order.
    QList<std::pair<const Bank *, qsizetype>> scopeBanks() const;
    // Every distinct sender of the loaded messages, by character codes.
    QStringList senders() const;

    BarButton *readButton() const { return m_read; }
    BarButton *searchButton() const { return m_searchButton; }
    QLineEdit *searchBox() const { return m_searchBox; }
    BarButton *bankButton() const { return m_bankButton; }
    BarButton *filterButton() const { return m_filterButton; }
    BarButton *exportButton() const { return m_exportButton; }
    BarButton *sendButton() const { return m_sendButton; }
    BarButton *moreButton() const { return m_moreButton; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *subtitleLabel() const { return m_subtitle; }
    QMenu *bankMenu() const { return m_bankMenu; }
    QMenu *moreMenu() const { return m_moreMenu; }
    QWidget *filterPopup() const;
    FilterPanel *filterPanel() const { return m_filterPanel; }
    // The sheet opened last, while it is open.
    QWidget *openSheet() const { return m_openSheet; }

private:
    QHash<qint64, qsizetype> scopeBankCounts(bool firstOnly) const;
    void buildSearchBox();
    void arrange(Shelf shelf, bool showBankMenu);
    void fillBankMenu();
    void toggleBankMenu();
    void toggleFilterMenu();
    void toggleMoreMenu();
    void showSheet(QWidget *sheet);

    RootView &m_root;
    AppModel &m_model;
    NativeDialogs &m_dialogs;
    QHBoxLayout *m_row;
    BarButton *m_read;
    QWidget *m_titleBlock;
    QLabel *m_title;
    QLabel *m_subtitle;
    QLineEdit *m_searchBox;
    QAction *m_clearSearch;
    BarButton *m_searchButton;
    BarButton *m_bankButton;
    BarButton *m_filterButton;
    BarButton *m_exportButton;
    BarButton *m_sendButton;
    BarButton *m_moreButton;
    QMenu *m_bankMenu;
    QMenu *m_moreMenu;
    QAction *m_openBackupEntry = nullptr;
    PopupPanel *m_filterPopup;
    QPointer<FilterPanel> m_filterPanel;
    QPointer<QWidget> m_openSheet;
    TransferSessionStarter m_startSession;
};

} // namespace korvis::ui
