#pragma once

#include <QString>
#include <array>
#include <memory>

class qlcRecord;

// The image-list view's state, set by its opener: a page of thumbnails of a record's images, or
// one of them shown alone. The image view's own state and the zoom are in qlcGlobals::Images.
struct ImageListView {
    // Names of the images of the page (with ImageMode 2 of the whole list), each followed by a
    // NUL, relative to ImageDir; "/" or "\" inside.
    QString ImagePath;
    qint32 ImageCount = 0;
    // The page files of the image view and of the image-list view, to show a new state.
    std::array<QString, 2> ImagePages;
    // 0 while a thumbnail page is shown; else the image shown alone, from 1 over the whole list.
    qint32 ImageIndex = 0;
    qint32 ImagePageNo = 1;  // the thumbnail page shown, from 1
    qint32 ImageMode = 0;    // 2: the list one image at a time, no thumbnails
    // The opener built a new list: showing one image of it first forgets the builder's list.
    bool ImageListDirty = false;
    QString ImageDir;  // the record table's image folder, with a trailing separator
    qint32 ImagesPerPage = 0;
    // A copy of the record whose images are listed.
    std::shared_ptr<qlcRecord> ImageRecord;
};
