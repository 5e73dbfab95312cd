// Object streams: any persistent object as object text through a holder component.
#pragma once

#include "platform/Classes.h"

namespace pendrel {

struct TPropertyTable;

// A component with one published property P, so that an object that is not itself a
// component can travel as object text.
class TEasyHolder : public TComponent {
public:
    explicit TEasyHolder(TComponent* Owner = nullptr) : TComponent(Owner) {}
    std::string ClassName() const override { return "TEasyHolder"; }
    const TPropertyTable* PropertyTable() const override;

    TPersistent* P() const { return FP; }
    void SetP(TPersistent* Value) { FP = Value; }

private:
    TPersistent* FP = nullptr;
};

// Writes Obj as object text at the stream's position: a component as itself, any other
// object as the P of a TEasyHolder.
void ObjectToStream(TStream& Stream, const TPersistent& Obj);
// Reads object text from the stream's position to its end into the existing Obj; raises
// EParserError on text that does not fit, leaving Obj as it was.
void ObjectFromStream(TStream& Stream, TPersistent& Obj);

} // namespace pendrel
