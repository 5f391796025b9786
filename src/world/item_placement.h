#pragma once
// Places a zone's items in the world: every item the zone's item file gave the item store
// becomes a scripted item of the thing list, built from its record.
class CThingList;
class CItemManager;

// Hands every waiting zone item of the store to a new scripted item; the number placed. An
// item whose class the store lacks is logged by the item; one more line names `source` (the
// item file it came from, when known) and the categories the store has.
int PlaceZoneItems(CThingList* list, CItemManager* store, const char* source = nullptr);
// Reads the zone's item file (the zone's name with the extension "obj") and places its items;
// the number placed, or -1 when the file could not be read (nothing placed then).
int LoadAndPlaceZoneItems(CThingList* list, const char* zone_file);
