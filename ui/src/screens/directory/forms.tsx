// The inline forms of the directory: one frame (caption, two-column fields,
// error line, Delete / Cancel / submit) around the person, organisation and
// place fields. Saving and deleting leave every rule to the back end and
// show its text unchanged.
import { memo, useState, type FormEvent, type ReactNode } from 'react';
import {
  askDialog,
  deleteClient,
  deleteOrg,
  deletePlace,
  errorText,
  saveClient,
  saveOrg,
  savePlace,
  type Client,
  type Organization,
  type Place,
} from '../../commands';
import { Button, Field, FormActions, Input, Select, Textarea, TypedName } from '../../kit';
import { orgOfPickedPlace, placeChoices } from './placeChoices';

/** How one kind of record leaves the directory: the dialog's title, its
 *  question about the record named, and the call. */
export interface Removal {
  title: string;
  question: (name: string) => string;
  run: (id: string) => Promise<unknown>;
}

export interface DirectoryFormFrameProps {
  /** What the form adds when it edits nothing: "New person". */
  noun: string;
  current?: { id: string; name: string };
  onSave: () => Promise<unknown>;
  removal: Removal;
  onDone: () => void;
  onCancel: () => void;
  children: ReactNode;
}

export function DirectoryFormFrame({ noun, current, onSave, removal, onDone, onCancel, children }: DirectoryFormFrameProps) {
  const flow = useFormFlow(onDone);
  const title = current ? `Edit — ${current.name}` : `New ${noun}`;
  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (!flow.busy) void flow.save(onSave);
  };
  const remove = () => {
    if (current) void flow.remove(removal.title, removal.question(current.name), () => removal.run(current.id));
  };
  return (
    <form onSubmit={submit} className="flex flex-col gap-4" aria-label={title}>
      <div className="font-mono text-[11px] font-medium uppercase tracking-[0.18em] text-paper-dim">
        {current ? (
          <>
            Edit — <TypedName>{current.name}</TypedName>
          </>
        ) : (
          title
        )}
      </div>
      <div className="grid grid-cols-2 gap-4">{children}</div>
      {flow.error !== null && <p role="alert" className="text-sm text-void [overflow-wrap:anywhere]">{flow.error}</p>}
      <div className="mt-1 flex items-center justify-between">
        <div>
          {current !== undefined && (
            <Button variant="danger" onClick={remove}>
              Delete
            </Button>
          )}
        </div>
        <div className="flex items-center gap-3">
          <FormActions busy={flow.busy} submit={current !== undefined ? 'Save changes' : 'Add'} onCancel={onCancel} />
        </div>
      </div>
    </form>
  );
}

/** Busy and error state of one form, and its save and delete flows. */
function useFormFlow(onDone: () => void) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const save = async (run: () => Promise<unknown>) => {
    setError(null);
    setBusy(true);
    try {
      await run();
    } catch (reason) {
      setError(errorText(reason));
      setBusy(false);
      return;
    }
    onDone();
  };
  const remove = async (title: string, question: string, run: () => Promise<unknown>) => {
    if (!(await askDialog(question, { title, kind: 'warning' }))) return;
    setError(null);
    try {
      await run();
    } catch (reason) {
      setError(errorText(reason));
      return;
    }
    onDone();
  };
  return { busy, error, save, remove };
}

const optional = 'optional';
const orNull = (id: string) => (id === '' ? null : id);
// A link to a record that is gone (an older or restored file) starts as
// none: the field can only show what it offers, and the save sends what it shows.
const linked = (id: string | null | undefined, name: string | null | undefined) => (id != null && name != null ? id : '');

interface TextFieldProps {
  value: string;
  onChange: (value: string) => void;
}

/** The one field every record needs, first in its form and focused. */
function NameField({ value, onChange, example }: TextFieldProps & { example: string }) {
  return (
    <Field label="Name">
      <Input value={value} onChange={(e) => onChange(e.target.value)} placeholder={`e.g. ${example}`} required autoFocus />
    </Field>
  );
}

function ContactField({ value, onChange }: TextFieldProps) {
  return (
    <Field label="Contact" hint={optional}>
      <Input value={value} onChange={(e) => onChange(e.target.value)} placeholder="Phone or email" />
    </Field>
  );
}

/** Notes across both columns, for a record that has little else to show. */
function NotesArea({ value, onChange }: TextFieldProps) {
  return (
    <div className="col-span-2">
      <Field label="Notes" hint={optional}>
        <Textarea rows={2} value={value} onChange={(e) => onChange(e.target.value)} />
      </Field>
    </div>
  );
}

interface LinkChoice {
  id: string;
  label: string;
}

/** A link to another record, or none (the empty value) under its own name. */
function LinkField({ label, none, choices, value, onChange }: TextFieldProps & { label: string; none: string; choices: readonly LinkChoice[] }) {
  return (
    <Field label={label} hint={optional}>
      <Select value={value} onChange={(e) => onChange(e.target.value)}>
        <option value="">{none}</option>
        {choices.map((c) => (
          <option key={c.id} value={c.id}>
            {c.label}
          </option>
        ))}
      </Select>
    </Field>
  );
}

const orgChoices = (orgs: readonly Organization[]): LinkChoice[] => orgs.map((o) => ({ id: o.id, label: o.name }));

const personRemoval: Removal = {
  title: 'Remove person',
  question: (name) => `Remove ${name} from the directory? Their receipts stay on record untouched.`,
  run: deleteClient,
};

const organizationRemoval: Removal = {
  title: 'Delete organisation',
  question: (name) => `Delete ${name}? Its places and people stay — they just become independent.`,
  run: deleteOrg,
};

const placeRemoval: Removal = {
  title: 'Delete place',
  question: (name) => `Delete ${name}? People linked to it stay — they just lose the place tag.`,
  run: deletePlace,
};

export interface ClientFormProps {
  current?: Client;
  orgs: Organization[];
  places: Place[];
  onDone: () => void;
  onCancel: () => void;
}

export const ClientForm = memo(function ClientForm({ current, orgs, places, onDone, onCancel }: ClientFormProps) {
  const [name, setName] = useState(current?.name ?? '');
  const [contact, setContact] = useState(current?.contact ?? '');
  const [pan, setPan] = useState(current?.pan ?? '');
  const [orgId, setOrgId] = useState(linked(current?.org_id, current?.org_name));
  const [placeId, setPlaceId] = useState(linked(current?.place_id, current?.place_name));
  const [notes, setNotes] = useState(current?.notes ?? '');

  const pickPlace = (id: string) => {
    setPlaceId(id);
    setOrgId(orgOfPickedPlace(places, orgs, orgId, id));
  };

  return (
    <DirectoryFormFrame
      noun="person"
      current={current}
      onSave={() => saveClient({ id: current?.id ?? null, name, contact, pan, notes, org_id: orNull(orgId), place_id: orNull(placeId) })}
      removal={personRemoval}
      onDone={onDone}
      onCancel={onCancel}
    >
      <NameField value={name} onChange={setName} example="Ramesh Iyer" />
      <ContactField value={contact} onChange={setContact} />
      <Field label="PAN" hint={optional}>
        <Input
          value={pan}
          onChange={(e) => setPan(e.target.value.toUpperCase().slice(0, 10))}
          maxLength={10}
          className="font-mono"
          placeholder="ABCDE1234F"
        />
      </Field>
      <LinkField label="Organisation" none="— none —" choices={orgChoices(orgs)} value={orgId} onChange={setOrgId} />
      <LinkField label="Place" none="— none —" choices={placeChoices(places, orgId, placeId)} value={placeId} onChange={pickPlace} />
      <Field label="Notes" hint={optional}>
        <Input value={notes} onChange={(e) => setNotes(e.target.value)} placeholder="Anything worth remembering" />
      </Field>
    </DirectoryFormFrame>
  );
});

export interface OrganizationFormProps {
  current?: Organization;
  onDone: () => void;
  onCancel: () => void;
}

export const OrganizationForm = memo(function OrganizationForm({ current, onDone, onCancel }: OrganizationFormProps) {
  const [name, setName] = useState(current?.name ?? '');
  const [contact, setContact] = useState(current?.contact ?? '');
  const [notes, setNotes] = useState(current?.notes ?? '');
  return (
    <DirectoryFormFrame
      noun="organisation"
      current={current}
      onSave={() => saveOrg({ id: current?.id ?? null, name, contact, notes })}
      removal={organizationRemoval}
      onDone={onDone}
      onCancel={onCancel}
    >
      <NameField value={name} onChange={setName} example="KVB" />
      <ContactField value={contact} onChange={setContact} />
      <NotesArea value={notes} onChange={setNotes} />
    </DirectoryFormFrame>
  );
});

export interface PlaceFormProps {
  current?: Place;
  orgs: Organization[];
  onDone: () => void;
  onCancel: () => void;
}

export const PlaceForm = memo(function PlaceForm({ current, orgs, onDone, onCancel }: PlaceFormProps) {
  const [name, setName] = useState(current?.name ?? '');
  const [orgId, setOrgId] = useState(linked(current?.org_id, current?.org_name));
  const [notes, setNotes] = useState(current?.notes ?? '');
  return (
    <DirectoryFormFrame
      noun="place"
      current={current}
      onSave={() => savePlace({ id: current?.id ?? null, name, org_id: orNull(orgId), notes })}
      removal={placeRemoval}
      onDone={onDone}
      onCancel={onCancel}
    >
      <NameField value={name} onChange={setName} example="Tirunelveli" />
      <LinkField label="Organisation" none="— independent —" choices={orgChoices(orgs)} value={orgId} onChange={setOrgId} />
      <NotesArea value={notes} onChange={setNotes} />
    </DirectoryFormFrame>
  );
});
