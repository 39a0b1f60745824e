// The directory: people, organisations and places in three tabs, each with
// its table and an inline form to add, edit or delete a record, and "Bill"
// to start a receipt for a person.
import { useCallback, useEffect, useRef, useState } from 'react';
import { errorText, listClients, listOrgs, listPlaces, type Client, type Organization, type Place } from '../../commands';
import { Button, Card, Input, Tabs } from '../../kit';
import { ClientForm, OrganizationForm, PlaceForm } from './forms';
import { ClientsTable, OrganizationsTable, PlacesTable } from './tables';

export type DirectoryTab = 'people' | 'orgs' | 'places';

export type DirectoryFormState =
  | { kind: 'person'; current?: Client }
  | { kind: 'org'; current?: Organization }
  | { kind: 'place'; current?: Place };

export interface DirectoryScreenProps {
  onBillClient: (client: Client) => void;
}

const kindOfTab = { people: 'person', orgs: 'org', places: 'place' } as const;
const addLabel = { person: 'person', org: 'organisation', place: 'place' } as const;

interface Lists {
  /** The search the people were answered for. */
  search: string;
  clients: Client[];
  orgs: Organization[];
  places: Place[];
}

export function DirectoryScreen({ onBillClient }: DirectoryScreenProps) {
  const [tab, setTab] = useState<DirectoryTab>('people');
  const [lists, setLists] = useState<Lists>({ search: '', clients: [], orgs: [], places: [] });
  const [loaded, setLoaded] = useState(false);
  // The last load's failure, shown in each table with the lists it left as they were.
  const [failure, setFailure] = useState<string | null>(null);
  const [search, setSearch] = useState('');
  const [form, setForm] = useState<DirectoryFormState | null>(null);
  // Each opening of a form gets its own number, so the form starts afresh
  // even when one of the same kind and record is already open.
  const [opening, setOpening] = useState(0);
  // The search as typed, for the load a finished form asks for at once.
  const searchNow = useRef(search);

  const load = useCallback((searchText: string) => {
    Promise.all([listClients(searchText), listOrgs(), listPlaces()]).then(
      ([clients, orgs, places]) => {
        setLists({ search: searchText, clients, orgs, places });
        setLoaded(true);
        setFailure(null);
      },
      (reason: unknown) => {
        console.error(reason);
        setFailure(errorText(reason));
      },
    );
  }, []);

  // The first load and every change of the search wait 150 ms for typing to settle.
  useEffect(() => {
    searchNow.current = search;
    const timer = setTimeout(() => load(search), 150);
    return () => clearTimeout(timer);
  }, [search, load]);

  const open = useCallback((next: DirectoryFormState) => {
    setForm(next);
    setOpening((n) => n + 1);
  }, []);
  const close = useCallback(() => setForm(null), []);
  const done = useCallback(() => {
    setForm(null);
    load(searchNow.current);
  }, [load]);

  const addPerson = useCallback(() => open({ kind: 'person' }), [open]);
  const addOrg = useCallback(() => open({ kind: 'org' }), [open]);
  const addPlace = useCallback(() => open({ kind: 'place' }), [open]);
  const editPerson = useCallback((current: Client) => open({ kind: 'person', current }), [open]);
  const editOrg = useCallback((current: Organization) => open({ kind: 'org', current }), [open]);
  const editPlace = useCallback((current: Place) => open({ kind: 'place', current }), [open]);

  const selectTab = (next: DirectoryTab) => {
    setTab(next);
    setForm(null);
  };

  const kind = kindOfTab[tab];
  const searching = search.trim() !== '';

  let formBody = null;
  if (form?.kind === 'person') {
    formBody = <ClientForm key={opening} current={form.current} orgs={lists.orgs} places={lists.places} onDone={done} onCancel={close} />;
  } else if (form?.kind === 'org') {
    formBody = <OrganizationForm key={opening} current={form.current} onDone={done} onCancel={close} />;
  } else if (form?.kind === 'place') {
    formBody = <PlaceForm key={opening} current={form.current} orgs={lists.orgs} onDone={done} onCancel={close} />;
  }

  return (
    <div className="view-enter mx-auto max-w-5xl">
      <div className="flex items-end justify-between gap-4">
        <div>
          <h1 className="font-display text-2xl font-medium text-paper">Directory</h1>
          <p className="mt-0.5 text-sm text-paper-dim">Organisations, places, and the people you bill.</p>
        </div>
        <Button onClick={() => open({ kind })}>{`+ Add ${addLabel[kind]}`}</Button>
      </div>

      <div className="mt-5">
        <Tabs
          tabs={[
            { key: 'people', label: 'People', count: lists.clients.length },
            { key: 'orgs', label: 'Organisations', count: lists.orgs.length },
            { key: 'places', label: 'Places', count: lists.places.length },
          ]}
          active={tab}
          onSelect={selectTab}
        />
      </div>

      {tab === 'people' && (
        <Input
          className="mt-4"
          type="search"
          value={search}
          onChange={(e) => setSearch(e.target.value)}
          placeholder="Search by name, PAN, contact, organisation, or place…"
          aria-label="Search people"
        />
      )}

      {formBody !== null && <Card className="unfold mt-4 p-5">{formBody}</Card>}

      <Card className="mt-4 overflow-hidden">
        {tab === 'people' && (
          // Another search starts the table afresh at its first step.
          <ClientsTable
            key={lists.search}
            clients={lists.clients}
            loaded={loaded}
            failure={failure}
            searching={searching}
            onEdit={editPerson}
            onBill={onBillClient}
            onAdd={addPerson}
          />
        )}
        {tab === 'orgs' && <OrganizationsTable orgs={lists.orgs} loaded={loaded} failure={failure} onEdit={editOrg} onAdd={addOrg} />}
        {tab === 'places' && <PlacesTable places={lists.places} loaded={loaded} failure={failure} onEdit={editPlace} onAdd={addPlace} />}
      </Card>
    </div>
  );
}
