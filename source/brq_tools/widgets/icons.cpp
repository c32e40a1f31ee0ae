#include "widgets/icons.h"

namespace Icons {

const QString MessageboxCritical = QStringLiteral(":brq_icons/messagebox/critical.svg");
const QString MessageboxInfo = QStringLiteral(":brq_icons/messagebox/info.svg");
const QString MessageboxQuestion = QStringLiteral(":brq_icons/messagebox/question.svg");
const QString MessageboxWarning = QStringLiteral(":brq_icons/messagebox/warning.svg");
const QString LmLight = QStringLiteral(":brq_icons/lm/light.svg");
const QString LmNormals = QStringLiteral(":brq_icons/lm/normals.svg");
const QString LmTexture = QStringLiteral(":brq_icons/lm/texture.svg");
const QString LmTextureLight = QStringLiteral(":brq_icons/lm/texture+light.svg");
const QString SmallClear = QStringLiteral(":brq_icons/small/clear.svg");
const QString SmallColoredInfo = QStringLiteral(":brq_icons/small-colored/info.svg");
const QString SmallColoredWarning = QStringLiteral(":brq_icons/small-colored/warning.svg");
const QString SmallColoredError = QStringLiteral(":brq_icons/small-colored/error.svg");
const QString SmallFolder = QStringLiteral(":brq_icons/small/folder.svg");
const QString SmallList = QStringLiteral(":brq_icons/small/list.svg");
const QString SmallSpinner18 = QStringLiteral(":brq_icons/small/spinner18.svg");
const QString SmallZoom1 = QStringLiteral(":brq_icons/small/zoom-1.svg");
const QString SmallZoomFit = QStringLiteral(":brq_icons/small/zoom-fit.svg");
const QString SmallZoomMinus = QStringLiteral(":brq_icons/small/zoom-minus.svg");
const QString SmallZoomPlus = QStringLiteral(":brq_icons/small/zoom-plus.svg");
const QString ToolbarColoredAddSprite = QStringLiteral(":brq_icons/toolbar-colored/add-sprite.svg");
const QString ToolbarColoredComments = QStringLiteral(":brq_icons/toolbar-colored/comments.svg");
const QString ToolbarColoredExportAnimation = QStringLiteral(":brq_icons/toolbar-colored/export-animation.svg");
const QString ToolbarColoredExportLitSprite = QStringLiteral(":brq_icons/toolbar-colored/export-lit-sprite.svg");
const QString ToolbarColoredOpen = QStringLiteral(":brq_icons/toolbar-colored/open.svg");
const QString ToolbarColoredPublishNormalmap = QStringLiteral(":brq_icons/toolbar-colored/publish-normalmap.svg");
const QString ToolbarColoredRedo = QStringLiteral(":brq_icons/toolbar-colored/redo.svg");
const QString ToolbarColoredRemoveSprite = QStringLiteral(":brq_icons/toolbar-colored/remove-sprite.svg");
const QString ToolbarColoredSave = QStringLiteral(":brq_icons/toolbar-colored/save.svg");
const QString ToolbarColoredTutorials = QStringLiteral(":brq_icons/toolbar-colored/tutorials.svg");
const QString ToolbarColoredUndo = QStringLiteral(":brq_icons/toolbar-colored/undo.svg");
const QString ToolbarComments = QStringLiteral(":brq_icons/toolbar/comments.svg");
const QString ToolbarNew = QStringLiteral(":brq_icons/toolbar/new.svg");
const QString ToolbarOpen = QStringLiteral(":brq_icons/toolbar/open.svg");
const QString ToolbarTutorials = QStringLiteral(":brq_icons/toolbar/tutorials.svg");
const QString ToolbarSave = QStringLiteral(":brq_icons/toolbar/save.svg");
const QString ToolbarFlipHorizontal = QStringLiteral(":brq_icons/toolbar/flip-horizontal.svg");
const QString ToolbarFlipVertical = QStringLiteral(":brq_icons/toolbar/flip-vertical.svg");
const QString ToolbarRotateLeft90 = QStringLiteral(":brq_icons/toolbar/rotate-left-90.svg");
const QString ToolbarRotateRight90 = QStringLiteral(":brq_icons/toolbar/rotate-right-90.svg");
const QString TreeMissing = QStringLiteral(":brq_icons/tree/missing.svg");
const QString TreeWrongSize = QStringLiteral(":brq_icons/tree/wrong-size.svg");

QList<QString> all()
{
    return {
        MessageboxCritical,
        MessageboxInfo,
        MessageboxQuestion,
        MessageboxWarning,
        LmLight,
        LmNormals,
        LmTexture,
        LmTextureLight,
        SmallClear,
        SmallColoredInfo,
        SmallColoredWarning,
        SmallColoredError,
        SmallFolder,
        SmallList,
        SmallSpinner18,
        SmallZoom1,
        SmallZoomFit,
        SmallZoomMinus,
        SmallZoomPlus,
        ToolbarColoredAddSprite,
        ToolbarColoredComments,
        ToolbarColoredExportAnimation,
        ToolbarColoredExportLitSprite,
        ToolbarColoredOpen,
        ToolbarColoredPublishNormalmap,
        ToolbarColoredRedo,
        ToolbarColoredRemoveSprite,
        ToolbarColoredSave,
        ToolbarColoredTutorials,
        ToolbarColoredUndo,
        ToolbarComments,
        ToolbarNew,
        ToolbarOpen,
        ToolbarTutorials,
        ToolbarSave,
        ToolbarFlipHorizontal,
        ToolbarFlipVertical,
        ToolbarRotateLeft90,
        ToolbarRotateRight90,
        TreeMissing,
        TreeWrongSize,
    };
}

} // namespace Icons
