/*
 * Declares the resource paths of the icons as shared QString constants, together with a function
 * that returns the whole set as a list. Only declarations stand here, so each path has a single
 * definition in one source file, and changing it there reaches every user of the constant.
 */
#pragma once

#include <QList>
#include <QString>

// Resource paths of the shared icons in the "brq_icons" bundle.
namespace Icons {

// Without extern, each including source file would get its own empty constant. The strings may be
// initialised at run time, and the order between source files is not fixed, so the initialiser of
// a global elsewhere must not read them.
extern const QString MessageboxCritical;
extern const QString MessageboxInfo;
extern const QString MessageboxQuestion;
extern const QString MessageboxWarning;
extern const QString LmLight;
extern const QString LmNormals;
extern const QString LmTexture;
extern const QString LmTextureLight;
extern const QString SmallClear;
extern const QString SmallColoredInfo;
extern const QString SmallColoredWarning;
extern const QString SmallColoredError;
extern const QString SmallFolder;
extern const QString SmallList;
extern const QString SmallSpinner18;
extern const QString SmallZoom1;
extern const QString SmallZoomFit;
extern const QString SmallZoomMinus;
extern const QString SmallZoomPlus;
extern const QString ToolbarColoredAddSprite;
extern const QString ToolbarColoredComments;
extern const QString ToolbarColoredExportAnimation;
extern const QString ToolbarColoredExportLitSprite;
extern const QString ToolbarColoredOpen;
extern const QString ToolbarColoredPublishNormalmap;
extern const QString ToolbarColoredRedo;
extern const QString ToolbarColoredRemoveSprite;
extern const QString ToolbarColoredSave;
extern const QString ToolbarColoredTutorials;
extern const QString ToolbarColoredUndo;
extern const QString ToolbarComments;
extern const QString ToolbarNew;
extern const QString ToolbarOpen;
extern const QString ToolbarTutorials;
extern const QString ToolbarSave;
extern const QString ToolbarFlipHorizontal;
extern const QString ToolbarFlipVertical;
extern const QString ToolbarRotateLeft90;
extern const QString ToolbarRotateRight90;
extern const QString TreeMissing;
extern const QString TreeWrongSize;

// Every constant above, for checks over the whole set.
QList<QString> all();

} // namespace Icons
