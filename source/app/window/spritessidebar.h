/*
 * Declares a widget that keeps a ShapeTreeView, the light controls and a group of display-mode
 * actions, and gives its owner pointers to them. The owner hands in a project through setProject
 * and connects to the signals. The mode enum is also prepared for QVariant and QDataStream, so a
 * mode can be stored as well as signalled.
 */
#pragma once

#include <QDataStream>
#include <QList>
#include <QMetaType>
#include <QSharedPointer>
#include <QWidget>

class ItemSelectionModel;
class Project;
class PropertyDescription;
class PropertyStructEdit;
class QAction;
class QActionGroup;
class QCheckBox;
class QMenu;
class QSlider;
class QVBoxLayout;
class ShapeTreeView;

// The window's left column: the sprite list, the global light settings, the
// normal-map overlay slider and the four display-mode buttons. Apart from the
// light properties it edits nothing itself: the rest leaves as signals.
class SpritesSidebar : public QWidget
{
    Q_OBJECT
public:
    // Q_ENUM exposes these names to Qt's meta-object system, so renaming one changes the text that
    // QMetaEnum reports for it.
    enum DisplayMode { Texture = 0, LitSurface = 1, LitTexture = 2, NormalMap = 3 };
    Q_ENUM(DisplayMode)

    SpritesSidebar(QWidget* parent, ItemSelectionModel* selectionModel);
    ~SpritesSidebar() override;

    void setProject(QSharedPointer<Project> project);
    void setTreeViewEnabled(bool enabled);
    bool treeViewHasFocus() const;
    void insertViewActionsIntoMenu(QMenu* menu);
    static QList<PropertyDescription*> lightPropertyDescriptions();

    // The accessors return the stored pointers themselves, so a caller acts on the live widgets
    // and not on copies.
    ShapeTreeView* treeView() const { return mTreeView; }
    QWidget* lightSettingsWidget() const { return mLightSettings; }
    QWidget* normalMapSettingsWidget() const { return mNormalMapSettings; }
    QWidget* lightFormWidget() const { return mLightFormWidget; }
    PropertyStructEdit* lightForm() const { return mLightForm; }
    QList<QAction*> displayModeActions() const;
    QCheckBox* autoRotateLightBox() const { return mAutoRotate; }
    QSlider* textureOverlaySlider() const { return mOverlaySlider; }

signals:
    // The mode type is written with its class name because moc records signatures as text, and
    // string-based connections compare that text.
    void displayModeChanged(SpritesSidebar::DisplayMode mode);
    void toggleLightAnimation(bool on);
    void filesDropped(const QList<QString>& paths);
    void removeSelectedSprites();
    void normalMapTextureOverlayChanged(int value);

public slots:
    void changeDisplayMode(SpritesSidebar::DisplayMode mode);
    void displayModeButtonClicked(QAction* action);

private:
    void addDisplayMode(QLayout* row, DisplayMode mode, const QString& icon, const QString& text,
                        const QString& iconText, const QString& shortcut);

    QVBoxLayout* mMainLayout = nullptr;
    ShapeTreeView* mTreeView = nullptr;
    QWidget* mLightSettings = nullptr;
    QVBoxLayout* mLightLayout = nullptr;
    QWidget* mNormalMapSettings = nullptr;
    PropertyStructEdit* mLightForm = nullptr;
    QWidget* mLightFormWidget = nullptr;
    bool mPlaceholder = true;
    QActionGroup* mDisplayModeGroup = nullptr;
    QCheckBox* mAutoRotate = nullptr;
    QSlider* mOverlaySlider = nullptr;
};

// This must stand at global scope after the class, where the enum is fully declared.
Q_DECLARE_METATYPE(SpritesSidebar::DisplayMode)

QDataStream& operator<<(QDataStream& stream, SpritesSidebar::DisplayMode mode);
// Reading fills the mode in place, hence the non-const reference.
QDataStream& operator>>(QDataStream& stream, SpritesSidebar::DisplayMode& mode);
