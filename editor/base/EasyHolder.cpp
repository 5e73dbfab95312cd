// Object streams: the holder component and object text to and from streams.
#include "editor/base/EasyHolder.h"

#include "platform/ObjectText.h"
#include "platform/TypInfo.h"

namespace pendrel {

const TPropertyTable* TEasyHolder::PropertyTable() const
{
    // Built once on first call: TComponent's table extended with the object property P, through
    // which a wrapped object is written and read.
    static const TPropertyTable Table =
        TPropertyTable::Of<TEasyHolder>("TEasyHolder", TComponent::PropertyTable()).Object("P", &TEasyHolder::P).Build();
    return &Table;
}

void ObjectToStream(TStream& Stream, const TPersistent& Obj)
{
    // A component is written as itself; any other object becomes the P of a temporary holder.
    if (dynamic_cast<const TComponent*>(&Obj)) {
        Stream.WriteString(ObjectToText(Obj));
        return;
    }
    TEasyHolder holder;
    holder.SetP(const_cast<TPersistent*>(&Obj));  // only read while writing
    Stream.WriteString(ObjectToText(holder));
}

void ObjectFromStream(TStream& Stream, TPersistent& Obj)
{
    // Everything from the current position to the end is taken as one object text.
    std::string text = Stream.ReadRest();
    if (dynamic_cast<TComponent*>(&Obj)) {
        ObjectTextToObject(text, Obj);
        return;
    }
    TEasyHolder holder;
    // P points at Obj, so reading the holder fills Obj's properties in place rather than making a
    // new object.
    holder.SetP(&Obj);
    ObjectTextToObject(text, holder);
}

} // namespace pendrel
