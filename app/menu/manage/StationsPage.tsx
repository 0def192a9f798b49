import { LoadingBlock, useHeader, useI18n } from "../../core";
import { api, storeCourses, storeStations, useMerchant } from "../../data";
import { NamedListEditor } from "./NamedListEditor";

/** The store's kitchen stations and courses; categories, items and printers pick from them. */
export default function StationsPage({ embedded, isActive = true }: { embedded?: boolean; isActive?: boolean }) {
  const { t } = useI18n();
  const { merchant, isLoading } = useMerchant();
  useHeader({ title: t("settings.stations"), showBack: false }, !embedded && isActive);
  if (!merchant) return isLoading ? <LoadingBlock message={t("common.loading")} /> : null;
  return (
    <div className="mx-auto max-w-2xl space-y-5 p-6">
      <NamedListEditor
        key={`stations-${merchant.id}`}
        testId="stations-editor"
        stored={storeStations(merchant)}
        save={(stations) => api.updateMerchantProfile(merchant.id, { stations })}
        texts={{
          title: t("stations.title"), description: t("stations.description"), add: t("stations.add"),
          placeholder: t("stations.placeholder"), empty: t("stations.empty"),
        }}
      />
      <NamedListEditor
        key={`courses-${merchant.id}`}
        testId="courses-editor"
        stored={storeCourses(merchant)}
        save={(courses) => api.updateMerchantProfile(merchant.id, { courses })}
        texts={{
          title: t("courses.title"), description: t("courses.description"), add: t("courses.add"),
          placeholder: t("courses.placeholder"), empty: t("courses.empty"),
        }}
      />
    </div>
  );
}
