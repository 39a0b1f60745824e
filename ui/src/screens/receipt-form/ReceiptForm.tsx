// The one screen that writes receipts: a blank new receipt, a repeat of an
// earlier one (a prefill), or an active receipt edited in place. While the
// client's name is typed, a returning client is recognised and the details
// of their last receipt are filled in.
import { useEffect, useRef, useState, type FormEvent } from 'react';
import {
  clientAutofill,
  createReceipt,
  listClients,
  paymentModes,
  updateReceipt,
  type ClientAutofill,
  type NewReceipt,
  type Receipt,
} from '../../commands';
import type { ReceiptPrefill } from '../../frame/viewState';
import { defaultServicePresets, formatCurrency, formatDateLabel, itrServiceLabel, todayIso } from '../../format';
import { Button, Card, Field, Input, Select, Tag, Textarea } from '../../kit';
import { loadServicePresets, otherServiceValue } from '../../stores';
import { errorText } from '../receipts/errorText';
import { readAmountText } from './amountText';

export interface ReceiptFormProps {
  prefill?: ReceiptPrefill;
  edit?: Receipt;
  /** The receipt as the back end answered it after creating or saving. */
  onCreated: (receipt: Receipt) => void;
  onCancel: () => void;
}

type Mode = 'new' | 'repeat' | 'edit';

const modeOf = (prefill?: ReceiptPrefill, edit?: Receipt): Mode => (edit ? 'edit' : prefill ? 'repeat' : 'new');

const headings: Record<Mode, { heading: (edit?: Receipt) => string; subtitle: string; submit: string }> = {
  edit: {
    heading: (edit) => `Edit ${edit?.receipt_number ?? ''}`,
    subtitle: 'Changes overwrite the stored receipt — the number and record stay the same.',
    submit: 'Save Changes',
  },
  repeat: {
    heading: () => 'Repeat receipt',
    subtitle: 'Details copied from the earlier receipt — adjust and generate.',
    submit: 'Generate Receipt',
  },
  new: {
    heading: () => 'New receipt',
    subtitle: 'Fill in the details — everything can be edited later if needed.',
    submit: 'Generate Receipt',
  },
};

const nameKey = (name: string) => name.trim().toLowerCase();

const isKnown = (key: string, names: readonly string[]) => names.some((n) => n.toLowerCase() === key);

/** The drop-down's choice for a description the form sets itself. */
const choiceFor = (text: string, list: readonly string[]) => (list.includes(text) ? text : otherServiceValue);

/** The values the form opens with; taken once. */
function startingValues(prefill?: ReceiptPrefill, edit?: Receipt) {
  const mode = modeOf(prefill, edit);
  const itr = itrServiceLabel();
  const description = edit ? edit.service_description : (prefill?.service_description ?? itr);
  let amount = '';
  if (edit) amount = String(edit.amount);
  else if (prefill?.amount !== undefined && prefill.amount !== 0) amount = String(prefill.amount);
  return {
    mode,
    itr,
    servicePrefilled: mode === 'edit' || prefill?.service_description !== undefined,
    clientName: edit?.client_name ?? prefill?.client_name ?? '',
    contact: edit?.client_contact ?? prefill?.client_contact ?? '',
    description,
    amount,
    paymentMode: edit?.payment_mode ?? prefill?.payment_mode ?? 'Cash',
    date: edit?.date ?? todayIso(),
    paid: edit ? edit.paid : true,
    lastKey: nameKey(edit?.client_name ?? prefill?.client_name ?? ''),
  };
}

export function ReceiptForm({ prefill, edit, onCreated, onCancel }: ReceiptFormProps) {
  const [start] = useState(() => startingValues(prefill, edit));
  const [clientName, setClientName] = useState(start.clientName);
  const [contact, setContact] = useState(start.contact);
  const [services, setServices] = useState<string[]>(() => defaultServicePresets());
  const [description, setDescription] = useState(start.description);
  const [choice, setChoice] = useState(() => choiceFor(start.description, defaultServicePresets()));
  const [amount, setAmount] = useState(start.amount);
  const [paymentMode, setPaymentMode] = useState(start.paymentMode);
  const [date, setDate] = useState(start.date);
  const [paid, setPaid] = useState(start.paid);
  const [knownNames, setKnownNames] = useState<string[]>([]);
  const [returning, setReturning] = useState<ClientAutofill | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  // Read by the asynchronous answers, which must see the values of now.
  const lastKey = useRef(start.lastKey);
  const current = useRef({ clientName, contact, description, choice, services });
  useEffect(() => {
    current.current = { clientName, contact, description, choice, services };
  });

  useEffect(() => {
    listClients().then(
      (people) => setKnownNames(people.map((p) => p.name)),
      () => undefined, // the form works without suggestions
    );
    loadServicePresets().then((list) => {
      const now = current.current;
      // The user may have changed the service while the list was loading;
      // only a description still at its starting value is moved.
      const untouched = now.description === start.description;
      setServices(list);
      if (list.includes(start.description)) {
        if (untouched) setChoice(start.description);
      } else if (start.mode !== 'edit' && !start.servicePrefilled && start.description === start.itr) {
        if (untouched) setDescription(list[0]);
        if (now.choice === start.description || now.choice === otherServiceValue) setChoice(list[0]);
      } else if (untouched) {
        setChoice(otherServiceValue);
      }
    });
  }, [start]);

  // A known name, left alone for 250 ms, is looked up once.
  useEffect(() => {
    const name = clientName.trim();
    const key = name.toLowerCase();
    if (name === '' || key === lastKey.current || !isKnown(key, knownNames)) return;
    const timer = setTimeout(() => {
      clientAutofill(name).then(
        (answer) => {
          // An answer for a name the user has since changed is dropped.
          if (nameKey(current.current.clientName) !== key) return;
          if (!answer.client && !answer.last_receipt) return;
          lastKey.current = key;
          setReturning(answer);
          let filled = current.current.contact;
          if (answer.client && answer.client.contact !== '') filled = answer.client.contact;
          const last = answer.last_receipt;
          if (last) {
            if (filled.trim() === '') filled = last.client_contact ?? '';
            setDescription(last.service_description);
            setChoice(choiceFor(last.service_description, current.current.services));
            setAmount(String(last.amount));
            setPaymentMode(last.payment_mode);
          }
          setContact(filled);
        },
        (reason: unknown) => console.error(reason),
      );
    }, 250);
    return () => clearTimeout(timer);
  }, [clientName, knownNames]);

  const changeName = (value: string) => {
    setClientName(value);
    const key = nameKey(value);
    // A name no known person has hides the panel; what it filled stays.
    if (key !== '' && key !== lastKey.current && !isKnown(key, knownNames)) setReturning(null);
  };

  const chooseService = (value: string) => {
    setChoice(value);
    setDescription(value === otherServiceValue ? '' : value);
  };

  const clear = () => {
    setReturning(null);
    setContact('');
    setDescription(services[0]);
    setChoice(choiceFor(services[0], services));
    setAmount('');
    setPaymentMode('Cash');
    setPaid(true);
  };

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    setError(null);
    const value = readAmountText(amount);
    if (!Number.isFinite(value) || value <= 0) {
      setError('Enter an amount greater than zero.');
      return;
    }
    setBusy(true);
    const trimmedContact = contact.trim();
    const input: NewReceipt = {
      client_name: clientName,
      client_contact: trimmedContact === '' ? null : trimmedContact,
      service_description: description,
      amount: value,
      payment_mode: paymentMode,
      date,
      client_id: returning?.client?.id ?? (edit ? edit.client_id : null),
      paid,
    };
    try {
      const saved = edit ? await updateReceipt({ ...input, id: edit.id }) : await createReceipt(input);
      onCreated(saved); // stays busy until the frame replaces the form
    } catch (reason) {
      setError(errorText(reason));
      setBusy(false);
    }
  };

  const mode = modeOf(prefill, edit);
  const text = headings[mode];
  const extraChoice = choice !== otherServiceValue && !services.includes(choice);
  const person = returning?.client ?? null;
  const lastReceipt = returning?.last_receipt ?? null;

  return (
    <div className="view-enter mx-auto max-w-xl">
      <h1 className="font-display text-2xl font-medium text-paper">{text.heading(edit)}</h1>
      <p className="mt-0.5 text-sm text-paper-dim">{text.subtitle}</p>
      <Card className="mt-6 p-6">
        <form className="flex flex-col gap-5" onSubmit={submit}>
          <Field label="Client name">
            <Input
              value={clientName}
              onChange={(e) => changeName(e.target.value)}
              list="known-clients"
              placeholder="e.g. Ramesh Iyer / KVB"
              autoFocus
              required
            />
            <datalist id="known-clients">
              {knownNames.map((name, i) => (
                <option key={`${i}:${name}`} value={name} />
              ))}
            </datalist>
          </Field>

          {returning && (
            <div className="stamp flex items-start justify-between gap-3 rounded-lg border border-mint-deep/25 bg-mint-soft px-3.5 py-2.5" data-testid="returning-client">
              <div className="min-w-0">
                <div className="text-xs font-medium text-mint-deep">
                  Returning client
                  {person && person.receipt_count > 0 && (
                    <span className="text-paper-dim">
                      {` — ${person.receipt_count} receipt${person.receipt_count === 1 ? '' : 's'} · ${formatCurrency(person.total_billed)} total`}
                      {person.last_receipt_date ? ` · last ${formatDateLabel(person.last_receipt_date)}` : ''}
                    </span>
                  )}
                </div>
                <div className="mt-1 flex flex-wrap items-center gap-1.5">
                  {person && person.pan !== '' && <Tag tone="mint">{person.pan}</Tag>}
                  {person?.org_name && <Tag>{person.org_name}</Tag>}
                  {person?.place_name && <Tag>{person.place_name}</Tag>}
                  {lastReceipt && (
                    <span className="text-[11px] text-paper-dim">{`Details filled from ${lastReceipt.receipt_number} — edit anything.`}</span>
                  )}
                </div>
              </div>
              <button
                type="button"
                onClick={clear}
                className="shrink-0 text-xs text-paper-dim underline-offset-2 hover:text-paper hover:underline"
              >
                Clear
              </button>
            </div>
          )}

          <Field label="Client contact" hint="optional">
            <Input value={contact} onChange={(e) => setContact(e.target.value)} placeholder="Phone or email" />
          </Field>

          <Field label="Service">
            <Select value={choice} onChange={(e) => chooseService(e.target.value)}>
              {services.map((service, i) => (
                <option key={`${i}:${service}`} value={service}>
                  {service}
                </option>
              ))}
              {extraChoice && <option value={choice}>{choice}</option>}
              <option value={otherServiceValue}>Other — type below</option>
            </Select>
          </Field>

          {choice === otherServiceValue && (
            <Field label="Service description" hint="free text, multiple lines allowed">
              <Textarea
                rows={2}
                value={description}
                onChange={(e) => setDescription(e.target.value)}
                placeholder="e.g. PAN correction and re-filing charges"
                autoFocus={description === ''}
                required
              />
            </Field>
          )}

          <div className="grid grid-cols-2 gap-4">
            <Field label="Amount (₹)">
              <Input value={amount} onChange={(e) => setAmount(e.target.value)} inputMode="decimal" placeholder="1200" required />
            </Field>
            <Field label="Payment mode">
              <Select value={paymentMode} onChange={(e) => setPaymentMode(e.target.value)}>
                {paymentModes.map((m) => (
                  <option key={m} value={m}>
                    {m}
                  </option>
                ))}
              </Select>
            </Field>
            <Field label="Date">
              <Input type="date" value={date} max={todayIso()} onChange={(e) => setDate(e.target.value)} required />
            </Field>
            <Field label="Payment status" hint="can be changed later">
              <Select value={paid ? 'paid' : 'unpaid'} onChange={(e) => setPaid(e.target.value === 'paid')}>
                <option value="paid">Paid</option>
                <option value="unpaid">Unpaid — dues</option>
              </Select>
            </Field>
          </div>

          {error !== null && (
            <p className="text-sm text-void" role="alert">
              {error}
            </p>
          )}

          <div className="mt-2 flex justify-end gap-3">
            <Button variant="ghost" onClick={onCancel}>
              Cancel
            </Button>
            <Button type="submit" disabled={busy}>
              {busy ? 'Saving…' : text.submit}
            </Button>
          </div>
        </form>
      </Card>
    </div>
  );
}
