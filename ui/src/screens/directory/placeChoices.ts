import type { Organization, Place } from '../../commands';

export interface PlaceChoice {
  id: string;
  label: string;
}

/** The places a person can be given: with an organisation chosen, the
 *  independent places and that organisation's; otherwise all. A place
 *  already chosen stays offered, so the field never shows one place while
 *  the save would send another. */
export function placeChoices(places: readonly Place[], orgId: string, chosenPlaceId: string): PlaceChoice[] {
  return places
    .filter((p) => orgId === '' || p.org_id === null || p.org_id === orgId || p.id === chosenPlaceId)
    .map((p) => ({ id: p.id, label: p.org_name === null ? p.name : `${p.name} (${p.org_name})` }));
}

/** The organisation a picked place brings along when none is chosen yet. */
export function orgOfPickedPlace(places: readonly Place[], orgs: readonly Organization[], orgId: string, placeId: string): string {
  if (orgId !== '') return orgId;
  const place = places.find((p) => p.id === placeId);
  if (!place || place.org_id === null) return orgId;
  return orgs.some((o) => o.id === place.org_id) ? place.org_id : orgId;
}
