// Object text: the "object Name: Class ... end" form of objects, their properties, lists, collections and owned components.
#pragma once

#include <string>
#include <string_view>

#include "platform/Classes.h"

namespace pendrel {

// Objects, collection items and lists may nest this deep; deeper text is refused.
constexpr int MaxObjectTextNesting = 32;

// Root and what it holds as object text: stored published properties in name order
// (ordinals equal to their declared default left out), nested objects as dotted paths,
// string lists as "Name.Strings = ( ... )", collections as "Name = < item ... end >",
// then the components a component root owns. The first line is "object Name: Class",
// or "object Class" without a name (a component root gives its own Name).
std::string ObjectToText(const TPersistent& Root);
std::string ObjectToText(const TPersistent& Root, const std::string& Name);

// Reads object text into Root, whose class must be the text's root class. Owned
// components are matched by name or created from the class registry; component
// references resolve once everything is read. Raises EParserError "<what> on line <n>"
// or "Property <name> does not exist"; a failed read leaves Root as it was.
void ObjectTextToObject(std::string_view Text, TPersistent& Root);

// A text as an object-text string: printable runs in quotes (a quote doubled), every
// byte outside 32-126 as "#n", pieces of 64 bytes joined by " +" and a line break
// followed by Indent.
std::string QuoteObjectString(std::string_view S, std::string_view Indent = "");

} // namespace pendrel
