// Designing receipt templates: the stored list, an editor for one working
// copy, and a live preview of the document as edited. Every change to the
// list is stored at once; the edited template only by "Save template".
import { useEffect, useState } from 'react';
import { askDialog, errorText, listReceipts, type Receipt } from '../../commands';
import { Button, Card, cx, Field, Input, PlusIcon, SectionTitle, StarIcon, Toggle, TrashIcon } from '../../kit';
import { PreviewBox, renderReceiptPreviewUrl, useShownPreview } from '../../pdf';
import {
  loadActiveTemplateId,
  loadBusinessProfile,
  loadTemplates,
  saveActiveTemplateId,
  saveTemplates,
  type BusinessProfile,
  type ReceiptTemplate,
} from '../../stores';
import {
  accentSwatches,
  copyOfTemplate,
  deleteTemplate,
  samplePan,
  showFlagOptions,
  templateSampleReceipt,
  type ShowFlagKey,
} from './templateEditing';

/** The pause after the last change before the preview is laid out again. */
export const previewDelayMs = 300;

interface Loaded {
  templates: ReceiptTemplate[];
  activeId: string;
  business: BusinessProfile;
}

// A store that fails leaves the screen as it is after the change on screen;
// the steps after it do not run, and its text goes to the console.
const logFailure = (reason: unknown) => console.error(errorText(reason));

export function TemplatesScreen() {
  const [loaded, setLoaded] = useState<Loaded | null>(null);
  const [edited, setEdited] = useState<ReceiptTemplate | null>(null);
  const [dirty, setDirty] = useState(false);
  const [status, setStatus] = useState<string | null>(null);
  const [previewReceipt, setPreviewReceipt] = useState<Receipt>(templateSampleReceipt);
  const { url: previewUrl, show: showPreview } = useShownPreview();

  useEffect(() => {
    Promise.all([loadTemplates(), loadActiveTemplateId(), loadBusinessProfile()]).then(([templates, activeId, business]) => {
      setLoaded({ templates, activeId, business });
      setEdited(templates.find((t) => t.id === activeId) ?? templates[0]);
    });
    listReceipts().then(
      (receipts) => {
        const newest = receipts.find((r) => r.status === 'active');
        if (newest) setPreviewReceipt(newest);
      },
      () => undefined, // the sample stays
    );
  }, []);

  const business = loaded?.business;

  // Renders are spaced by the pause but never cancelled: whichever finishes
  // last is shown, and the address it replaces is given back.
  useEffect(() => {
    if (!edited || !business) return;
    const timer = window.setTimeout(() => {
      const context = edited.show.pan ? { business, template: edited, pan: samplePan } : { business, template: edited };
      renderReceiptPreviewUrl(previewReceipt, context).then(showPreview, (reason: unknown) => console.error(reason));
    }, previewDelayMs);
    return () => window.clearTimeout(timer);
  }, [edited, business, previewReceipt, showPreview]);

  if (!loaded || !edited) return null;
  const { templates, activeId } = loaded;

  const edit = (change: Partial<ReceiptTemplate>) => {
    setEdited({ ...edited, ...change });
    setDirty(true);
    setStatus(null);
  };
  const setFlag = (key: ShowFlagKey, on: boolean) => edit({ show: { ...edited.show, [key]: on } });

  // The list on screen is always the stored list: it changes first, then
  // is stored, and what follows a store runs only when the store succeeded.
  const storeList = async (list: ReceiptTemplate[]) => {
    setLoaded((l) => l && { ...l, templates: list });
    await saveTemplates(list);
  };
  const storeActiveId = async (id: string) => {
    setLoaded((l) => l && { ...l, activeId: id });
    await saveActiveTemplateId(id);
  };

  const choose = (template: ReceiptTemplate) => {
    setEdited(template);
    setDirty(false);
    setStatus(null);
  };

  const save = async () => {
    await storeList(templates.map((t) => (t.id === edited.id ? edited : t)));
    setDirty(false);
    setStatus('Saved.');
  };

  const createCopy = async () => {
    const copy = copyOfTemplate(edited, crypto.randomUUID());
    await storeList([...templates, copy]);
    setEdited(copy);
    setDirty(false);
  };

  const makeActive = async () => {
    await storeActiveId(edited.id);
    setStatus('Now the default for printing.');
  };

  const remove = async () => {
    const yes = await askDialog(`Delete the “${edited.name}” template?`, { title: 'Delete template', kind: 'warning' });
    if (!yes) return;
    const after = deleteTemplate(templates, edited.id, activeId);
    await storeList(after.templates);
    if (after.newActiveId !== null) await storeActiveId(after.newActiveId);
    setEdited(after.templates[0]);
    setDirty(false);
  };

  const statusText = status ?? (dirty ? 'Unsaved changes' : '');

  return (
    <div className="view-enter mx-auto flex h-full max-w-6xl flex-col">
      <div className="flex items-end justify-between gap-4">
        <div>
          <h1 className="font-display text-2xl font-medium text-paper">Templates</h1>
          <p className="mt-0.5 text-sm text-paper-dim">Receipt design — the preview updates as you edit.</p>
        </div>
        <Button variant="ghost" className="shrink-0 whitespace-nowrap" onClick={() => createCopy().catch(logFailure)}>
          <PlusIcon /> New template
        </Button>
      </div>

      <div className="mt-5 flex min-h-0 flex-1 gap-4">
        <div className="flex w-[360px] shrink-0 flex-col gap-4 overflow-y-auto pr-1 pb-4">
          <Card className="p-2">
            <div className="flex flex-col" data-testid="template-list">
              {templates.map((t) => (
                <button
                  key={t.id}
                  type="button"
                  data-template={t.id}
                  aria-current={t.id === edited.id ? 'true' : undefined}
                  onClick={() => choose(t)}
                  className={cx(
                    'flex w-full items-center justify-between gap-2 rounded-lg px-3 py-2 text-left text-sm transition-colors',
                    t.id === edited.id ? 'bg-mint-soft font-medium text-mint-deep' : 'text-paper-dim hover:bg-surface-2 hover:text-paper',
                  )}
                >
                  <span className="flex min-w-0 items-center gap-2">
                    <span aria-hidden="true" className="h-3 w-3 shrink-0 rounded-full border border-line-strong" style={{ backgroundColor: t.accent }} />
                    <span className="truncate">{t.name}</span>
                  </span>
                  {t.id === activeId && (
                    <span title="Default for printing" className="shrink-0 text-mint-deep">
                      <StarIcon filled />
                    </span>
                  )}
                </button>
              ))}
            </div>
          </Card>

          <Card className="flex flex-col gap-4 p-5">
            <div className="flex items-center justify-between gap-2">
              <SectionTitle>Template</SectionTitle>
              <div className="flex items-center gap-1">
                {edited.id !== activeId && (
                  <button
                    type="button"
                    title="Use for printing"
                    aria-label="Use for printing"
                    onClick={() => makeActive().catch(logFailure)}
                    className="rounded-sm p-1.5 text-paper-faint transition-colors hover:bg-surface-2 hover:text-mint"
                  >
                    <StarIcon />
                  </button>
                )}
                {templates.length > 1 && (
                  <button
                    type="button"
                    title="Delete template"
                    aria-label="Delete template"
                    onClick={() => remove().catch(logFailure)}
                    className="rounded-sm p-1.5 text-paper-faint transition-colors hover:bg-void/10 hover:text-void"
                  >
                    <TrashIcon />
                  </button>
                )}
              </div>
            </div>

            <Field label="Name">
              <Input value={edited.name} onChange={(e) => edit({ name: e.target.value })} />
            </Field>
            {/* Side by side where both show their default text whole; in
                the column's 360 px the footer line takes a row of its own. */}
            <div className="flex flex-wrap gap-4">
              <div className="min-w-0 grow basis-32">
                <Field label="Document label">
                  <Input value={edited.docTag} placeholder="RECEIPT" onChange={(e) => edit({ docTag: e.target.value.toUpperCase() })} />
                </Field>
              </div>
              <div className="min-w-0 grow-[2] basis-64">
                <Field label="Footer line">
                  <Input
                    value={edited.footerText}
                    placeholder="Thank you for your business."
                    onChange={(e) => edit({ footerText: e.target.value })}
                  />
                </Field>
              </div>
            </div>

            <div>
              <span className="block text-xs font-medium uppercase tracking-[0.05em] text-paper-dim">Accent colour</span>
              <div className="mt-1.5 flex gap-2">
                {accentSwatches(edited.accent).map((swatch) => (
                  <button
                    key={swatch.name}
                    type="button"
                    title={swatch.name}
                    aria-label={swatch.name}
                    aria-pressed={swatch.value === edited.accent}
                    onClick={() => edit({ accent: swatch.value })}
                    className={cx(
                      'h-7 w-7 rounded-full border-2 transition-transform hover:scale-110',
                      swatch.value === edited.accent ? 'border-mint' : 'border-transparent',
                    )}
                    style={{ backgroundColor: swatch.value }}
                  />
                ))}
              </div>
            </div>

            <div className="border-t border-line pt-3">
              <SectionTitle>What prints</SectionTitle>
              <div className="mt-2 flex flex-col gap-1">
                {showFlagOptions.map((option) => (
                  <Toggle
                    key={option.key}
                    checked={edited.show[option.key]}
                    onChange={(on) => setFlag(option.key, on)}
                    label={option.label}
                    description={option.hint}
                  />
                ))}
              </div>
            </div>

            {/* Held at the foot of the column while the switches run on
                below it, so that what a change or a save says, and the
                save itself, are in view wherever the column stands: down
                into the column's bottom padding (1rem), where no switch
                shows beneath it. */}
            <div className="sticky -bottom-4 z-10 -mx-5 -mb-5 flex items-center justify-between gap-4 rounded-b-xl border-t border-line bg-surface px-5 pt-4 pb-5">
              <span className="text-xs text-paper-faint" data-testid="template-status" role="status">
                {statusText}
              </span>
              {/* The store drops nameless templates when it next loads the list. */}
              <Button className="shrink-0 whitespace-nowrap" disabled={!dirty || edited.name === ''} onClick={() => save().catch(logFailure)}>
                Save template
              </Button>
            </div>
          </Card>
        </div>

        <PreviewBox address={previewUrl} label="Template preview" className="min-w-0 flex-1 rounded-lg border border-line" />
      </div>
    </div>
  );
}
