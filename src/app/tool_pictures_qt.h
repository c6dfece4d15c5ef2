#pragma once
// The pictures of the tool buttons and the favourite mark, drawn so that the
// program looks the same with or without an icon theme.
#include <QIcon>

namespace tarabuk {

enum class ToolPicture {
  FromOutlook,      // a letter arriving
  FromTextFile,     // a text page
  Sort,             // a letter going into a folder
  SearchDiscussions,
  SearchUnsorted,
  Favourites,       // a star
  FavouritesOff,    // a star struck through
  ReplyConference,  // a letter to many
  ReplySender,      // a letter back
};

QIcon ToolIcon(ToolPicture picture, int size = 32);

}  // namespace tarabuk
