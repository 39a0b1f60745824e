// The one screen that writes receipts: a blank new receipt, a repeat of an
// earlier one (a prefill), or an active receipt edited in place. While the
// client's name is typed, a returning client is recognised and the details
// of their last receipt are filled in.
import { useMemo, useState, type FormEvent } from 'react';
import { createReceipt, errorText, paymentModes, updateReceipt, type ClientAutofill, type NewReceipt, type Receipt } from '../../commands';
import { formatCurrency, formatDateLabel, readAmountText, todayIso } from '../../format';
import { Card, DateField, Field, FormActions, Input, Select, Tag, Textarea } from '../../kit';
import { itrServiceLabel, otherServiceValue } from '../../stores';
import type { ReceiptPrefill } from './prefill';
import { filledContact, useReturningClient } from './useReturningClient';
import { suggestedNames } from './suggestions';
import { useServiceChoice } from './useServiceChoice';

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

/** The values the form opens with; taken once. */
function startingValues(prefill?: ReceiptPrefill, edit?: Receipt) {
  const mode = modeOf(prefill, edit);
  const description = edit ? edit.service_description : (prefill?.service_description ?? itrServiceLabel());
  let amount = '';
  if (edit) amount = String(edit.amount);
  else if (prefill?.amount !== undefined && prefill.amount !== 0) amount = String(prefill.amount);
  return {
    service: { description, prefilled: mode === 'edit' || prefill?.service_description !== undefined },
    clientName: edit?.client_name ?? prefill?.client_name ?? '',
    contact: edit?.client_contact ?? prefill?.client_contact ?? '',
    amount,
    paymentMode: edit?.payment_mode ?? prefill?.payment_mode ?? 'Cash',
    date: edit?.date ?? todayIso(),
    paid: edit ? edit.paid : true,
  };
}

export function ReceiptForm({ prefill, edit, onCreated, onCancel }: ReceiptFormProps) {
  const [start] = useState(() => startingValues(prefill, edit));
  const [clientName, setClientName] = useState(start.clientName);
  const [contact, setContact] = useState(start.contact);
  const service = useServiceChoice(start.service);
  const [amount, setAmount] = useState(start.amount);
  const [paymentMode, setPaymentMode] = useState(start.paymentMode);
  const [date, setDate] = useState(start.date);
  const [paid, setPaid] = useState(start.paid);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  // The returning client's answer arrives later: the contact typed by then counts.
  const fillFrom = (answer: ClientAutofill) => {
    const last = answer.last_receipt;
    if (last) {
      service.fill(last.service_description);
      setAmount(String(last.amount));
      setPaymentMode(last.payment_mode);
    }
    setContact((typed) => filledContact(typed, answer));
  };
  const client = useReturningClient(clientName, start.clientName, fillFrom);
  const { returning, knownNames } = client;
  // A name that arrives filled (edit, repeat) is offered nothing until the
  // user types in the field: the web view opens its suggestions over the
  // form as soon as the focused field holds text a suggestion matches.
  const [typed, setTyped] = useState(false);
  const suggestions = useMemo(() => (typed ? suggestedNames(knownNames, clientName) : []), [typed, knownNames, clientName]);

  const changeName = (value: string) => {
    setTyped(true);
    setClientName(value);
    client.nameChanged(value);
  };

  const clear = () => {
    client.forget();
    setContact('');
    service.reset();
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
      service_description: service.description,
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
  const { services, choice, description } = service;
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
              {suggestions.map((name, i) => (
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
            <Select value={choice} onChange={(e) => service.choose(e.target.value)}>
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
                onChange={(e) => service.setDescription(e.target.value)}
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
              <DateField value={date} max={todayIso()} onChange={setDate} required />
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
            <FormActions busy={busy} submit={text.submit} onCancel={onCancel} />
          </div>
        </form>
      </Card>
    </div>
  );
}
