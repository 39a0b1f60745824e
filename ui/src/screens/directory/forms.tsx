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
import { Button, Field, Input, Select, Textarea } from '../../kit';
import { orgOfPickedPlace, placeChoices } from './placeChoices';

export interface DirectoryFormFrameProps {
  title: string;
  error: string | null;
  busy: boolean;
  current?: { id: string };
  onSubmit: () => void;
  onCancel: () => void;
  onDelete: () => void;
  children: ReactNode;
}

export function DirectoryFormFrame({ title, error, busy, current, onSubmit, onCancel, onDelete, children }: DirectoryFormFrameProps) {
  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (!busy) onSubmit();
  };
  return (
    <form onSubmit={submit} className="flex flex-col gap-4" aria-label={title}>
      <div className="font-mono text-[11px] font-medium uppercase tracking-[0.18em] text-paper-dim">{title}</div>
      <div className="grid grid-cols-2 gap-4">{children}</div>
      {error !== null && <p role="alert" className="text-sm text-void [overflow-wrap:anywhere]">{error}</p>}
      <div className="mt-1 flex items-center justify-between">
        <div>
          {current !== undefined && (
            <Button variant="danger" onClick={onDelete}>
              Delete
            </Button>
          )}
        </div>
        <div className="flex items-center gap-3">
          <Button variant="ghost" onClick={onCancel}>
            Cancel
          </Button>
          <Button type="submit" disabled={busy}>
            {busy ? 'Saving…' : current !== undefined ? 'Save changes' : 'Add'}
          </Button>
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
  const flow = useFormFlow(onDone);

  const pickPlace = (id: string) => {
    setPlaceId(id);
    setOrgId(orgOfPickedPlace(places, orgs, orgId, id));
  };

  return (
    <DirectoryFormFrame
      title={current ? `Edit — ${current.name}` : 'New person'}
      error={flow.error}
      busy={flow.busy}
      current={current}
      onCancel={onCancel}
      onSubmit={() =>
        void flow.save(() =>
          saveClient({ id: current?.id ?? null, name, contact, pan, notes, org_id: orNull(orgId), place_id: orNull(placeId) }),
        )
      }
      onDelete={() =>
        current &&
        void flow.remove(
          'Remove person',
          `Remove ${current.name} from the directory? Their receipts stay on record untouched.`,
          () => deleteClient(current.id),
        )
      }
    >
      <Field label="Name">
        <Input value={name} onChange={(e) => setName(e.target.value)} placeholder="e.g. Ramesh Iyer" required autoFocus />
      </Field>
      <Field label="Contact" hint={optional}>
        <Input value={contact} onChange={(e) => setContact(e.target.value)} placeholder="Phone or email" />
      </Field>
      <Field label="PAN" hint={optional}>
        <Input
          value={pan}
          onChange={(e) => setPan(e.target.value.toUpperCase().slice(0, 10))}
          maxLength={10}
          className="font-mono"
          placeholder="ABCDE1234F"
        />
      </Field>
      <Field label="Organisation" hint={optional}>
        <Select value={orgId} onChange={(e) => setOrgId(e.target.value)}>
          <option value="">— none —</option>
          {orgs.map((o) => (
            <option key={o.id} value={o.id}>
              {o.name}
            </option>
          ))}
        </Select>
      </Field>
      <Field label="Place" hint={optional}>
        <Select value={placeId} onChange={(e) => pickPlace(e.target.value)}>
          <option value="">— none —</option>
          {placeChoices(places, orgId, placeId).map((p) => (
            <option key={p.id} value={p.id}>
              {p.label}
            </option>
          ))}
        </Select>
      </Field>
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
  const flow = useFormFlow(onDone);
  return (
    <DirectoryFormFrame
      title={current ? `Edit — ${current.name}` : 'New organisation'}
      error={flow.error}
      busy={flow.busy}
      current={current}
      onCancel={onCancel}
      onSubmit={() => void flow.save(() => saveOrg({ id: current?.id ?? null, name, contact, notes }))}
      onDelete={() =>
        current &&
        void flow.remove(
          'Delete organisation',
          `Delete ${current.name}? Its places and people stay — they just become independent.`,
          () => deleteOrg(current.id),
        )
      }
    >
      <Field label="Name">
        <Input value={name} onChange={(e) => setName(e.target.value)} placeholder="e.g. KVB" required autoFocus />
      </Field>
      <Field label="Contact" hint={optional}>
        <Input value={contact} onChange={(e) => setContact(e.target.value)} placeholder="Phone or email" />
      </Field>
      <div className="col-span-2">
        <Field label="Notes" hint={optional}>
          <Textarea rows={2} value={notes} onChange={(e) => setNotes(e.target.value)} />
        </Field>
      </div>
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
  const flow = useFormFlow(onDone);
  return (
    <DirectoryFormFrame
      title={current ? `Edit — ${current.name}` : 'New place'}
      error={flow.error}
      busy={flow.busy}
      current={current}
      onCancel={onCancel}
      onSubmit={() => void flow.save(() => savePlace({ id: current?.id ?? null, name, org_id: orNull(orgId), notes }))}
      onDelete={() =>
        current &&
        void flow.remove(
          'Delete place',
          `Delete ${current.name}? People linked to it stay — they just lose the place tag.`,
          () => deletePlace(current.id),
        )
      }
    >
      <Field label="Name">
        <Input value={name} onChange={(e) => setName(e.target.value)} placeholder="e.g. Tirunelveli" required autoFocus />
      </Field>
      <Field label="Organisation" hint={optional}>
        <Select value={orgId} onChange={(e) => setOrgId(e.target.value)}>
          <option value="">— independent —</option>
          {orgs.map((o) => (
            <option key={o.id} value={o.id}>
              {o.name}
            </option>
          ))}
        </Select>
      </Field>
      <div className="col-span-2">
        <Field label="Notes" hint={optional}>
          <Textarea rows={2} value={notes} onChange={(e) => setNotes(e.target.value)} />
        </Field>
      </div>
    </DirectoryFormFrame>
  );
});
